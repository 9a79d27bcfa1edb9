// Fuzzes the reading of the download cache's records: an info file (where
// a download came from, what the server said of it) and the `applied` file
// (what each book was last built from).  The input is read as both.  What
// reads is written back as the cache writes it and read again: from then
// on it stays the same, and it is the same from the start where no control
// byte had to become a space.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "update/download_cache.h"

namespace {

bool same_stamp(const talven::tools::FileStamp& a, const talven::tools::FileStamp& b) {
  return a.url == b.url && a.etag == b.etag && a.last_modified == b.last_modified &&
         a.modified == b.modified && a.size == b.size;
}

bool has_control_byte(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talven;
  using namespace talven::tools;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (const std::optional<FileStamp> stamp = parse_info(text)) {
    const std::optional<FileStamp> again = parse_info(info_text(*stamp));
    fuzz::expect(again.has_value(), "an info file written reads");
    fuzz::expect(!again || same_stamp(*again, *parse_info(info_text(*again))),
                 "an info file written back reads the same");
    const bool plain = !has_control_byte(stamp->url) && !has_control_byte(stamp->etag) &&
                       !has_control_byte(stamp->last_modified);
    fuzz::expect(!again || !plain || same_stamp(*stamp, *again),
                 "an info file of plain values is written back as read");
  }

  const std::map<std::string, std::string> books = parse_applied(text);
  const std::map<std::string, std::string> again = parse_applied(applied_text(books));
  fuzz::expect(parse_applied(applied_text(again)) == again,
               "the applied file written back reads the same");
  bool plain = true;
  for (const auto& [book, signature] : books) plain = plain && !has_control_byte(signature);
  fuzz::expect(!plain || again == books, "an applied file of plain lines is written back as read");
  return 0;
}
