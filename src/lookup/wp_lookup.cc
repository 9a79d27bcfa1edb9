#include "lookup/wp_lookup.h"

#include <cstring>

#include "base/ascii.h"
#include "format/wp_format.h"

namespace talven {

WpResult wp_lookup(std::string_view wp_home, std::string_view call) {
  const std::string cleaned = wp_clean_call(call);
  const std::string wp_dir = std::string(wp_home) + kWpDirectoryName;
  const std::string index_path = wp_dir + kWpIndexName;
  const DirHandle dir = open_directory_of(index_path);
  int32_t record;
  {
    const FileHandle index = open_read_only_in(dir, index_path);
    if (!index.is_open()) return WpCannotOpen{index_path};
    record = wp_find_record(index, cleaned);
  }
  if (record < 0) return WpNone{};

  const std::string records_path = wp_dir + kWpRecordsName;
  const FileHandle records = open_read_only_in(dir, records_path);
  if (!records.is_open()) return WpCannotOpen{records_path};
  unsigned char buffer[kWpRecordSize];
  const int64_t position = int64_t{record} * kWpRecordSize;
  if (read_at(records, position, buffer, kWpRecordSize) != kWpRecordSize) {
    return WpNone{};
  }
  const char* text = reinterpret_cast<const char*>(buffer) + kWpTextOffset;
  const void* zero = std::memchr(text, 0, kWpTextLength);
  const size_t length =
      zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - text)
                      : kWpTextLength;
  return WpText{std::string(text, length)};
}

std::string wp_clean_call(std::string_view call) {
  size_t from = 0;
  while (from < call.size() && call[from] == ' ') ++from;
  size_t to = from;
  while (to < call.size() && is_ascii_alnum(call[to])) ++to;
  return std::string(call.substr(from, to - from));
}

int32_t wp_find_record(const FileHandle& index, std::string_view call) {
  const std::string key = make_wp_key(call);
  const int64_t length = index.length();
  const int64_t count = length > 0 ? length / kWpEntrySize : 0;
  // The record numbers are held in 64 bits so that `mid` * 10 and `hi` stay
  // exact whatever the file's length.
  int64_t lo = 0;
  int64_t hi = count;
  int64_t mid = count / 2;
  bool stepped = false;
  bool last = false;
  unsigned char entry[kWpEntrySize];
  // The entries come through a held block of 2 KiB of the file: the steps
  // after the window has narrowed to about 100 entries cost one read from
  // the file.
  HeldBlock held;
  // Invariant: on an index sorted by key, the entries before `lo` sort
  // before the key and the entries from `hi` on sort after it, so a match
  // lies in [lo, hi).  `lo` has been compared already except while it is
  // still 0.  While hi - lo is 2 or more every pass makes it smaller.  Once
  // it is 1 the search reads `lo` (setting `stepped`), which finds the
  // smallest key, then `hi` (setting `last`), and the pass after `last` ends
  // it: at most two reads follow the halving.  The read of `hi` may be the
  // entry at `count`, which is not there; its short read ends the search.
  for (;;) {
    if (held.read(index, mid * kWpEntrySize, entry, kWpEntrySize) !=
        kWpEntrySize) {
      return -1;
    }
    const int order = compare_wp_key(key.c_str(), entry);
    if (order == 0) return wp_entry_record(entry);
    if (last) return -1;
    if (order < 0) {
      hi = mid;
    } else {
      lo = mid;
    }
    const int64_t d = hi - lo;
    if (d < 1) return -1;
    if (d > 1) {
      mid = lo + d / 2;
    } else if (stepped) {
      mid = hi;
      last = true;
    } else {
      mid = lo;
      stepped = true;
    }
  }
}

}  // namespace talven
