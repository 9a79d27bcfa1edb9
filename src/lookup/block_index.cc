#include "lookup/block_index.h"

#include "format/block_index.h"

namespace talven {

std::optional<BlockStart> index_block_start(const FileHandle& index,
                                            const CallKey& key) {
  // The header and the entries come through a held block of 2 KiB of the
  // file: the bisection's last eight steps, and on an index of up to 330
  // entries all of it, cost one read from the file.
  HeldBlock held;
  char raw[kIndexHeaderSize];
  if (held.read(index, 0, raw, sizeof raw) != kIndexHeaderSize) {
    return std::nullopt;
  }
  const IndexHeader header = parse_index_header(raw);
  if (!index_header_in_range(header)) return std::nullopt;
  const int entry_length = static_cast<int>(header.entry_length);

  // Invariant: lo is 0 or an entry that orders at or before the key, and
  // hi is entry_count or an entry that orders after it (the entries are in
  // key order); the next entry read is mid, between them.  Each step halves
  // hi - lo, so the loop ends after at most 16 reads: at a window of one
  // entry, or at once on an equal key.  With entry_count at most 32,767,
  // lo, hi and mid + 1 stay within 16 bits.
  int lo = 0;
  int hi = static_cast<int>(header.entry_count);
  int mid = (hi - lo) / 2;
  for (;;) {
    char entry[kMaxEntryLength];
    const int64_t at = kIndexHeaderSize + int64_t{entry_length} * mid;
    if (held.read(index, at, entry, static_cast<size_t>(entry_length)) !=
        entry_length) {
      return std::nullopt;
    }
    const int c = compare_call(BookKind::BOOK_US, key, entry);
    if (c == 0) {
      lo = mid;
      hi = mid + 1;
      break;
    }
    if (c < 0) {
      hi = mid;
    } else {
      lo = mid;
    }
    if (hi - lo <= 1) break;
    mid = (hi - lo) / 2 + lo;
  }

  const int64_t position = header.block_size * lo;
  if (position > INT32_MAX) return std::nullopt;
  return BlockStart{static_cast<int32_t>(position), header.block_size};
}

}  // namespace talven
