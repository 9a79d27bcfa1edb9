// Fuzzes the WP lookup over arbitrary WP_SYS.NDX and WP.SYS.  The input is
// split at each line "@@": the call, the index and the record file; a
// piece the input does not reach leaves its file missing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "messages/messages.h"
#include "startup/settings.h"
#include "wp/wp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talven;
  std::vector<std::string_view> pieces = fuzz::start_input(data, size);
  if (pieces.size() > 1) fuzz::put_file("wp/WP_SYS.NDX", pieces[1]);
  if (pieces.size() > 2) fuzz::put_file("wp/WP.SYS", pieces[2]);
  fuzz::put_file("MSG.TXT", fuzz::kFuzzMessages);
  std::string call(pieces[0]);
  fuzz::run_guarded([&] {
    g_settings.wp_home = ".";
    if (!open_messages("MSG.TXT")) return;
    wp_lookup(call);
  });
  return 0;
}
