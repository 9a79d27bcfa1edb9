// Fuzzes `print_record` over an arbitrary record line.  The input is split
// at each line "@@": the line (at most 512 characters, as the book reader
// delivers it, and ended at its first zero byte), then optionally the
// message file, WP_SYS.NDX and WP.SYS; pieces the input does not reach get
// a full marker message file and small WP files.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "display/messages.h"
#include "display/record.h"
#include "format/record.h"
#include "fuzz_support.h"
#include "lookup/wp_lookup.h"
#include "testing/books.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talven;
  std::vector<std::string_view> pieces = fuzz::start_input(data, size);
  std::string line(pieces[0].substr(0, 512));
  line.resize(line.find('\0') == std::string::npos ? line.size()
                                                   : line.find('\0'));
  fuzz::put_file("MSG.TXT", pieces.size() > 1
                                ? pieces[1]
                                : std::string_view(fuzz::kFuzzMessages));
  fuzz::put_file("wp/WP_SYS.NDX",
                 pieces.size() > 2 ? std::string(pieces[2])
                                   : testing::wp_index({{"G3ABC", 0},
                                                        {"K3ABC", 1},
                                                        {"W1AW", -1}}));
  fuzz::put_file("wp/WP.SYS",
                 pieces.size() > 3
                     ? std::string(pieces[3])
                     : testing::wp_records({"%s%n $O", std::string(162, 'T')}, '\0'));
  fuzz::run_in_work_dir([&] {
    StationTexts texts;
    MessageFile messages(texts);
    if (!messages.open("MSG.TXT")) return;
    print_record(line.c_str(), messages, [] { return int16_t{1995}; });
    const WpResult wp = wp_lookup(".", record_call(line.c_str()));
    (void)wp;
  });
  return 0;
}
