// Fuzzes the station file: counted lines in pieces of 254, comment lines,
// the own call, and the heading that prints the station texts through the
// '$' codes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "display/messages.h"
#include "fuzz_support.h"
#include "settings/settings.h"
#include "settings/station.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talven;
  fuzz::set_up();
  fuzz::clear_work_dir();
  fuzz::put_file("STATION.DAT",
                 std::string_view(reinterpret_cast<const char*>(data), size));
  fuzz::put_file("MSG.TXT", fuzz::kFuzzMessages);
  fuzz::run_in_work_dir([&] {
    Settings settings;
    MessageFile messages(settings.texts);
    if (!messages.open("MSG.TXT")) return;
    if (load_station_file("STATION.DAT", settings)) {
      messages.show(MessageBlock::kHeading);
    }
  });
  return 0;
}
