// Fuzzes `print_record` over an arbitrary record line.  The input is split
// at each line "@@": the line (at most 512 characters, as the book reader
// delivers it, and ended at its first zero byte), then optionally the
// message file, WP_SYS.NDX and WP.SYS; pieces the input does not reach get
// a full marker message file and small WP files.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "display/record.h"
#include "fuzz_support.h"
#include "messages/messages.h"
#include "startup/settings.h"

namespace {

std::string wp_entry(const char* key, int32_t number) {
  std::string e(key);
  e.resize(6, '\0');
  for (int i = 0; i < 4; ++i) {
    e += static_cast<char>((static_cast<uint32_t>(number) >> (8 * i)) & 0xFF);
  }
  return e;
}

std::string wp_record(const std::string& text) {
  std::string r(32, '\0');
  r += text;
  r.resize(194, '\0');
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talven;
  std::vector<std::string_view> pieces = fuzz::start_input(data, size);
  std::string line(pieces[0].substr(0, 512));
  line.resize(line.find('\0') == std::string::npos ? line.size()
                                                   : line.find('\0'));
  fuzz::put_file("MSG.TXT", pieces.size() > 1
                                ? pieces[1]
                                : std::string_view(fuzz::kFuzzMessages));
  fuzz::put_file("wp/WP_SYS.NDX", pieces.size() > 2 ? std::string(pieces[2])
                                                    : wp_entry("G3ABC", 0) +
                                                          wp_entry("K3ABC", 1) +
                                                          wp_entry("W1AW", -1));
  fuzz::put_file("wp/WP.SYS",
                 pieces.size() > 3
                     ? std::string(pieces[3])
                     : wp_record("%s%n $O") + wp_record(std::string(162, 'T')));
  fuzz::run_guarded([&] {
    g_settings.wp_home = ".";
    if (!open_messages("MSG.TXT")) return;
    print_record(line.c_str());
  });
  return 0;
}
