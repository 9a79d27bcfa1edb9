// The block index of the US callbook, CALLBK\CALLBKC.IDX.
//
// The US book is divided into blocks of `block_size` bytes, and the index
// holds one entry per block: entry i is the key of the first line that
// begins after byte i * block_size (entry 0: the book's first line).  The
// file starts with a 48-byte header whose numbers are decimal text at bytes
// 16 (block_size), 24 (entry_count) and 32 (entry_length); entry i follows
// at byte 48 + i * entry_length.  `index_block_start` bisects the entries
// for a key and gives the byte position of the block in which the book
// search begins.
#ifndef TALVEN_SEARCH_BLOCK_INDEX_H_
#define TALVEN_SEARCH_BLOCK_INDEX_H_

#include <cstdint>

namespace talven {

constexpr int kIndexHeaderSize = 48;
constexpr int kBlockSizeOffset = 16;
constexpr int kEntryCountOffset = 24;
constexpr int kEntryLengthOffset = 32;
constexpr int kMinEntryLength = 6;
constexpr int kMaxEntryLength = 8;
constexpr int kMaxEntryCount = 32767;

// The 48 header bytes as read, and the numbers read from them.
struct IndexHeader {
  char bytes[kIndexHeaderSize + 1] = {};  // a zero byte after byte 47
  int64_t block_size = 0;
  int64_t entry_count = 0;
  int64_t entry_length = 0;
};

// The header of the last index read; the book search takes the block size
// from it after `index_block_start`.
extern IndexHeader g_index_header;

// Fills `header` from 48 header bytes: copies them and reads the three
// numbers the C-library way.  A number runs on past its 8 bytes into the
// next number when its digits reach it, and the last one ends at byte 48.
void parse_index_header(const char raw[kIndexHeaderSize], IndexHeader& header);

// True when the numbers are within what the search handles: block_size
// from 1 to 2^31 - 1, entry_count from 0 to 32,767, entry_length from 6
// to 8.
bool index_header_in_range(const IndexHeader& header);

// Bisects the index under the book root for the US key `key` and returns
// the byte position of its block in the US book (block_size times the
// number of the last entry at or before the key, or 0), filling
// g_index_header.  Ends the run (status 1) when the index cannot be opened
// ("%s " with the path, message blocks 4 and 2), when its header cannot be
// read or is out of range, an entry cannot be read whole, or the position
// would pass 2^31 - 1 (message block 8, "%s \n" with the path, message
// block 2).  Reads one header and at most 16 entries.
int32_t index_block_start(const char* key);

}  // namespace talven

#endif  // TALVEN_SEARCH_BLOCK_INDEX_H_
