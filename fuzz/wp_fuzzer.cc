// Fuzzes the WP lookup over arbitrary WP_SYS.NDX and WP.SYS.  The input is
// split at each line "@@": the call, the index and the record file; a
// piece the input does not reach leaves its file missing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "format/wp_format.h"
#include "fuzz_support.h"
#include "lookup/wp_lookup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talven;
  std::vector<std::string_view> pieces = fuzz::start_input(data, size);
  if (pieces.size() > 1) fuzz::put_file("wp/WP_SYS.NDX", pieces[1]);
  if (pieces.size() > 2) fuzz::put_file("wp/WP.SYS", pieces[2]);
  std::string call(pieces[0]);
  fuzz::run_in_work_dir([&] {
    const WpResult result = wp_lookup(".", call);
    // A text is never longer than a record holds.
    if (const auto* text = std::get_if<WpText>(&result)) {
      if (text->text.size() > static_cast<size_t>(kWpTextLength)) std::abort();
    }
  });
  return 0;
}
