#include "testing/books.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "format/block_index.h"
#include "format/wp_format.h"

namespace talven::testing {

namespace {

std::string call_field(const std::string& line) {
  return line.substr(0, std::min(line.find_first_of(",\n"), size_t{6}));
}

}  // namespace

std::string us_key(const std::string& call) {
  std::optional<CallKey> key = us_call_key(call.c_str());
  if (!key) throw std::invalid_argument("not a US call: " + call);
  return std::string(key->bytes.data(), key->bytes.size());
}

std::string sorted_book(BookKind kind, std::vector<std::string> lines) {
  std::stable_sort(lines.begin(), lines.end(),
                   [kind](const std::string& a, const std::string& b) {
                     const CallKey call = kind == BookKind::BOOK_US
                                              ? dx_call_key(a.substr(0, 6))
                                              : dx_call_key(call_field(a));
                     return compare_call(kind, call, b.c_str()) < 0;
                   });
  std::string book;
  for (const std::string& line : lines) book += line;
  return book;
}

std::string index_file(const HeaderText& header, const std::string& entries) {
  std::string out(kIndexHeaderSize, header.pad);
  auto put = [&out](size_t offset, const std::string& text) {
    if (text.empty()) return;
    const size_t room = std::min(text.size(), kIndexHeaderSize - offset);
    out.replace(offset, room, text, 0, room);
  };
  put(kBlockSizeOffset, header.block_size);
  put(kEntryCountOffset, header.entry_count);
  put(kEntryLengthOffset, header.entry_length);
  return out + entries;
}

std::string index_file(const std::string& block_size,
                       const std::string& entry_count,
                       const std::string& entry_length,
                       const std::string& entries) {
  return index_file({.block_size = block_size,
                     .entry_count = entry_count,
                     .entry_length = entry_length},
                    entries);
}

std::string index_for_book(const std::string& book, int32_t block_size,
                           HeaderText header, bool reverse) {
  std::vector<std::string> entries;
  if (!book.empty()) entries.push_back(book.substr(0, 6));
  for (size_t block = static_cast<size_t>(block_size); block < book.size();
       block += static_cast<size_t>(block_size)) {
    // The first line that begins after the block's first byte.
    const size_t line_feed = book.find('\n', block);
    if (line_feed == std::string::npos || line_feed + 1 >= book.size()) break;
    entries.push_back(book.substr(line_feed + 1, 6));
  }
  if (reverse) std::reverse(entries.begin(), entries.end());
  if (header.block_size.empty()) header.block_size = std::to_string(block_size);
  if (header.entry_count.empty()) {
    header.entry_count = std::to_string(entries.size());
  }
  std::string joined;
  for (const std::string& e : entries) joined += e;
  return index_file(header, joined);
}

std::string wp_index(const std::vector<WpEntry>& entries) {
  std::string out;
  for (const WpEntry& e : entries) out += wp_entry_bytes(e.key, e.record);
  return out;
}

std::string wp_records(const std::vector<std::string>& texts, char filler) {
  std::string out;
  for (const std::string& text : texts) out += wp_record_bytes(text, filler);
  return out;
}

}  // namespace talven::testing
