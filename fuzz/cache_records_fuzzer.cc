// Fuzzes the reading of the download cache's records: an info file (where
// a download came from, what the server said of it), the `applied` file
// (what update switched in for each book) and the `last-update` file (how
// the last update ended).  The input is read as each.  What reads is
// written back as the cache writes it and read again: from then on it
// stays the same, and an info file is the same from the start where no
// control byte had to become a space.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "update/book_record.h"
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

  const std::vector<BookRecord> books = parse_book_records(text);
  const std::string written = book_records_text(books);
  const std::vector<BookRecord> again = parse_book_records(written);
  fuzz::expect(again.size() == books.size(), "every book read is written back");
  fuzz::expect(book_records_text(again) == written, "the applied file written back reads the same");

  if (const std::optional<RunRecord> run = parse_run_record(text)) {
    const std::string run_text = run_record_text(*run);
    const std::optional<RunRecord> reread = parse_run_record(run_text);
    fuzz::expect(reread && run_record_text(*reread) == run_text,
                 "the record of the last run written back reads the same");
  }
  return 0;
}
