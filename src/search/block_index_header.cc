#include <cstring>

#include "platform/decimal.h"
#include "search/block_index.h"

namespace talven {

IndexHeader g_index_header;

void parse_index_header(const char raw[kIndexHeaderSize],
                        IndexHeader& header) {
  std::memcpy(header.bytes, raw, kIndexHeaderSize);
  header.bytes[kIndexHeaderSize] = '\0';
  // Each number may run on to byte 48 and no further.
  auto number = [&](int offset) {
    return read_decimal(header.bytes + offset,
                        static_cast<size_t>(kIndexHeaderSize - offset));
  };
  header.block_size = number(kBlockSizeOffset);
  header.entry_count = number(kEntryCountOffset);
  header.entry_length = number(kEntryLengthOffset);
}

bool index_header_in_range(const IndexHeader& header) {
  return header.block_size >= 1 && header.block_size <= INT32_MAX &&
         header.entry_count >= 0 && header.entry_count <= kMaxEntryCount &&
         header.entry_length >= kMinEntryLength &&
         header.entry_length <= kMaxEntryLength;
}

}  // namespace talven
