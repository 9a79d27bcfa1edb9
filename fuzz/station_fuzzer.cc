// Fuzzes the station file: counted lines in pieces of 254, comment lines,
// the own call, and the heading that prints the station texts through the
// '$' codes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "messages/messages.h"
#include "startup/settings.h"
#include "startup/station.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talven;
  fuzz::set_up();
  fuzz::clear_work_dir();
  fuzz::put_file("STATION.DAT",
                 std::string_view(reinterpret_cast<const char*>(data), size));
  fuzz::put_file("MSG.TXT", fuzz::kFuzzMessages);
  fuzz::run_guarded([&] {
    g_settings.station_path = "STATION.DAT";
    if (!open_messages("MSG.TXT")) return;
    load_station_file();
    show_block(10);
  });
  return 0;
}
