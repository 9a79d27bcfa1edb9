#include "search/block_index.h"

#include <cstdio>
#include <string>

#include "messages/messages.h"
#include "platform/file.h"
#include "search/call_key.h"
#include "startup/run.h"
#include "startup/settings.h"

namespace talven {

namespace {

// The index cannot be used as it stands: message block 8, the path, message
// block 2, and the run ends.
[[noreturn]] void unreadable_index(FileHandle& file, const std::string& path) {
  close_file(file);
  show_block(8);
  std::printf("%s \n", path.c_str());
  show_block(2);
  end_run(kStatusFailure);
}

}  // namespace

int32_t index_block_start(const char* key) {
  const std::string path = g_settings.book_root + kIndexFileName;
  FileHandle file = open_read_only(path);
  if (!file.is_open()) end_run_cannot_open(path);

  char raw[kIndexHeaderSize];
  if (read_at(file, 0, raw, sizeof raw) != kIndexHeaderSize) {
    unreadable_index(file, path);
  }
  parse_index_header(raw, g_index_header);
  if (!index_header_in_range(g_index_header)) unreadable_index(file, path);
  const int entry_length = static_cast<int>(g_index_header.entry_length);

  // Invariant: lo is 0 or an entry that orders at or before the key, and
  // hi is entry_count or an entry that orders after it (the entries are in
  // key order); the next entry read is mid, between them.  Each step halves
  // hi - lo, so the loop ends after at most 16 reads: at a window of one
  // entry, or at once on an equal key.  With entry_count at most 32,767,
  // lo, hi and mid + 1 stay within 16 bits.
  int lo = 0;
  int hi = static_cast<int>(g_index_header.entry_count);
  int mid = (hi - lo) / 2;
  for (;;) {
    char entry[kMaxEntryLength];
    const int64_t at = kIndexHeaderSize + int64_t{entry_length} * mid;
    if (read_at(file, at, entry, static_cast<size_t>(entry_length)) !=
        entry_length) {
      unreadable_index(file, path);
    }
    const int c = compare_call(BOOK_US, key, entry);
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

  const int64_t position = g_index_header.block_size * lo;
  if (position > INT32_MAX) unreadable_index(file, path);
  close_file(file);
  return static_cast<int32_t>(position);
}

}  // namespace talven
