#include "testing/books.h"

#include <algorithm>
#include <stdexcept>

namespace talven::testing {

namespace {

std::string call_field(const std::string& line) {
  return line.substr(0, std::min(line.find_first_of(",\n"), size_t{6}));
}

}  // namespace

std::string us_key(const std::string& call) {
  char key[kKeyHolderSize] = {};
  if (normalize_us_call(key, call.c_str()) != 1) {
    throw std::invalid_argument("not a US call: " + call);
  }
  return std::string(key, 6);
}

std::string sorted_book(BookKind kind, std::vector<std::string> lines) {
  std::stable_sort(lines.begin(), lines.end(),
                   [kind](const std::string& a, const std::string& b) {
                     const std::string call =
                         kind == BOOK_US ? a.substr(0, 6) : call_field(a);
                     return compare_call(kind, call.c_str(), b.c_str()) < 0;
                   });
  std::string book;
  for (const std::string& line : lines) book += line;
  return book;
}

std::string index_file(const std::string& block_size,
                       const std::string& entry_count,
                       const std::string& entry_length,
                       const std::string& entries) {
  std::string header(48, ' ');
  header.replace(0, 16, "TALVEN INDEX 1.0");
  // A text longer than its 8 bytes runs on into the next number, which is
  // then written only when it is given.
  auto put = [&header](size_t offset, const std::string& text) {
    if (text.empty()) return;
    header.replace(offset, std::min(text.size(), 48 - offset), text, 0,
                   std::min(text.size(), 48 - offset));
  };
  put(16, block_size);
  put(24, entry_count);
  put(32, entry_length);
  return header + entries;
}

std::string index_for_book(const std::string& book, int32_t block_size) {
  std::string entries = book.substr(0, 6);
  int count = 1;
  for (size_t block = static_cast<size_t>(block_size); block < book.size();
       block += static_cast<size_t>(block_size)) {
    // The first line that begins after the block's first byte.
    size_t line_feed = book.find('\n', block);
    if (line_feed == std::string::npos || line_feed + 1 >= book.size()) break;
    entries += book.substr(line_feed + 1, 6);
    ++count;
  }
  return index_file(std::to_string(block_size), std::to_string(count), "6",
                    entries);
}

}  // namespace talven::testing
