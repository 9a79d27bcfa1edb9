#include "format/block_index.h"

#include <cstring>

#include "base/decimal.h"

namespace talven {

IndexHeader parse_index_header(const char raw[kIndexHeaderSize]) {
  // Each number may run on to byte 48 and no further.
  auto number = [&](int offset) {
    return read_decimal(raw + offset,
                        static_cast<size_t>(kIndexHeaderSize - offset));
  };
  IndexHeader header;
  header.block_size = number(kBlockSizeOffset);
  header.entry_count = number(kEntryCountOffset);
  header.entry_length = number(kEntryLengthOffset);
  return header;
}

bool index_header_in_range(const IndexHeader& header) {
  return header.block_size >= 1 && header.block_size <= INT32_MAX &&
         header.entry_count >= 0 && header.entry_count <= kMaxEntryCount &&
         header.entry_length >= kMinEntryLength &&
         header.entry_length <= kMaxEntryLength;
}

std::string index_header_text(int64_t block_size, int64_t entry_count) {
  std::string header(kIndexHeaderSize, ' ');
  header.replace(0, 16, "TALVEN INDEX 1.0");
  auto put = [&](int offset, int64_t value) {
    const std::string digits = std::to_string(value);
    digits.copy(header.data() + offset, digits.size());
  };
  put(kBlockSizeOffset, block_size);
  put(kEntryCountOffset, entry_count);
  put(kEntryLengthOffset, kMinEntryLength);
  return header;
}

int64_t index_entries_needed(int64_t last_line_start, int64_t block_size) {
  if (last_line_start <= 0) return 1;
  return 1 + (last_line_start - 1) / block_size;
}

}  // namespace talven
