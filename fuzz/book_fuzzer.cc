// Fuzzes the book line reader and the book search over an arbitrary book
// and call.  The input is split at each line "@@": the kind (first byte,
// modulo 4) and the call (the rest of that piece), the book, and for the US
// book the block index (when the input has no third piece, an index of one
// block spanning the book is used).
//
// Before the search, `read_book_line` is called at positions spread over
// the book with a chunk size taken from the input, and its contract is
// checked: a positive result P + k leaves a line feed as the k-th delivered
// character, a terminator after it and the book at P + k; a result of 0
// leaves the book at the zero byte that ended the delivered characters.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "format/call_key.h"
#include "fuzz_support.h"
#include "lookup/book_reader.h"
#include "lookup/book_search.h"
#include "platform/book_file.h"
#include "testing/books.h"

namespace {

// An index of one block of a million bytes: every search begins at byte 0.
const std::string kOneBlockIndex =
    talven::testing::index_file({.block_size = "1000000"}, "      ");

void check_reader(const std::string& path, int64_t length, int count) {
  using namespace talven;
  talven::BookFile book(open_read_only(path));
  if (!book.is_open()) return;
  for (int64_t at : {int64_t{0}, length / 3, length / 2, length - 1, length}) {
    if (at < 0 || at > INT32_MAX) continue;
    char buffer[kLineBufferSize];
    std::memset(buffer, 'U', sizeof buffer);
    book.seek(static_cast<int32_t>(at));
    const int32_t result = read_book_line(buffer, count, book);
    if (result > 0) {
      const int64_t k = result - at;
      if (k < 1 || k > count || buffer[k - 1] != '\n' || buffer[k] != '\0' ||
          book.tell() != result) {
        std::abort();
      }
    } else if (result == 0) {
      // A zero byte was delivered before any line feed; the book stands at
      // it.
      const void* zero = std::memchr(buffer, '\0', static_cast<size_t>(count));
      if (zero == nullptr ||
          book.tell() != at + (static_cast<const char*>(zero) - buffer)) {
        std::abort();
      }
    } else if (result != -1) {
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talven;
  std::vector<std::string_view> pieces = fuzz::start_input(data, size);
  if (pieces.size() < 2 || pieces[0].empty()) return 0;
  const BookKind kind =
      kBookKinds[static_cast<unsigned char>(pieces[0][0]) % kBookKindCount];
  // The call as the search gets it: six bytes, any of them.
  CallKey call;
  const std::string_view call_text = pieces[0].substr(1);
  std::memcpy(call.bytes.data(), call_text.data(),
              std::min(call_text.size(), call.bytes.size()));
  const std::string book_path = book_file_name(kind);
  std::string host_path = book_path;
  for (char& c : host_path) {
    if (c == '\\') c = '/';
  }
  fuzz::put_file(host_path, pieces[1]);
  fuzz::put_file("CALLBK/CALLBKC.IDX", pieces.size() > 2
                                           ? pieces[2]
                                           : std::string_view(kOneBlockIndex));
  const int count =
      1 + static_cast<int>(pieces[1].size() % static_cast<size_t>(kBookChunk));
  fuzz::run_in_work_dir([&] {
    check_reader(book_path, static_cast<int64_t>(pieces[1].size()), count);
    check_reader(book_path, static_cast<int64_t>(pieces[1].size()), kBookChunk);
    const SearchResult result = search_book(kind, call, "");
    (void)result;
  });
  return 0;
}
