// The layout of the block index of the US callbook, CALLBK\CALLBKC.IDX.
//
// The US book is divided into blocks of `block_size` bytes, and the index
// holds one entry per block: entry i is the key of the first line that
// begins after byte i * block_size (entry 0: the book's first line).  The
// file starts with a 48-byte header whose numbers are decimal text at bytes
// 16 (block_size), 24 (entry_count) and 32 (entry_length), read the
// C-library way; entry i follows at byte 48 + i * entry_length.  The search
// reads it (lookup/block_index.h) and the book tools write and check it.
#ifndef TALVEN_FORMAT_BLOCK_INDEX_H_
#define TALVEN_FORMAT_BLOCK_INDEX_H_

#include <cstdint>
#include <string>

namespace talven {

constexpr int kIndexHeaderSize = 48;
constexpr int kBlockSizeOffset = 16;
constexpr int kEntryCountOffset = 24;
constexpr int kEntryLengthOffset = 32;
constexpr int kMinEntryLength = 6;
constexpr int kMaxEntryLength = 8;
constexpr int kMaxEntryCount = 32767;
// The largest block size the tools write: the header keeps 8 digits.
constexpr int64_t kMaxWrittenBlockSize = 99999999;

// The numbers of a header.
struct IndexHeader {
  int64_t block_size = 0;
  int64_t entry_count = 0;
  int64_t entry_length = 0;
};

// Reads the three numbers of 48 header bytes the C-library way.  A number
// runs on past its 8 bytes into the next number when its digits reach it,
// and the last one ends at byte 48.
IndexHeader parse_index_header(const char raw[kIndexHeaderSize]);

// True when the numbers are within what the search handles: block_size
// from 1 to 2^31 - 1, entry_count from 0 to 32,767, entry_length from 6
// to 8.
bool index_header_in_range(const IndexHeader& header);

// The 48-byte header the tools write: "TALVEN INDEX 1.0", then the block
// size, entry count and entry length 6 as decimal text at bytes 16, 24 and
// 32, each padded with spaces.  Requires 1 <= block_size <=
// kMaxWrittenBlockSize and 0 <= entry_count <= kMaxEntryCount.
std::string index_header_text(int64_t block_size, int64_t entry_count);

// Number of index entries that a US book needs with `block_size`: entry 0
// for the first line, and entry i for every block i whose first byte lies
// before the start of the book's last line.  `last_line_start` is that
// start (0 for a book of one line or none).
int64_t index_entries_needed(int64_t last_line_start, int64_t block_size);

}  // namespace talven

#endif  // TALVEN_FORMAT_BLOCK_INDEX_H_
