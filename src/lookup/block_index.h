// Finding the block of the US callbook in which a key's search begins.
//
// `index_block_start` bisects the entries of the block index
// (format/block_index.h) for a US key and gives the byte position of the
// block, with the block size, which bounds the search's first window.
#ifndef TALVEN_LOOKUP_BLOCK_INDEX_H_
#define TALVEN_LOOKUP_BLOCK_INDEX_H_

#include <cstdint>
#include <optional>

#include "format/call_key.h"
#include "platform/file.h"

namespace talven {

// Where the search of a key begins.
struct BlockStart {
  int32_t position = 0;    // block_size times the entry's number, or 0
  int64_t block_size = 0;  // from the index header, 1 to 2^31 - 1
};

// Bisects the open index `index` for the US key `key`.  Returns the start
// of the block of the last entry at or before the key (0 when the key sorts
// before every entry), or nullopt when the index cannot be used: its header
// cannot be read or is out of range, an entry cannot be read whole, or the
// position would pass 2^31 - 1.  Reads one header and at most 16 entries,
// through a block of the file held in memory (platform/file.h): each
// entry compared is the one a read of it from the file would give.
std::optional<BlockStart> index_block_start(const FileHandle& index,
                                            const CallKey& key);

}  // namespace talven

#endif  // TALVEN_LOOKUP_BLOCK_INDEX_H_
