#include "wp/wp.h"

#include <cstdio>
#include <cstring>

#include "messages/messages.h"
#include "platform/ascii.h"
#include "platform/file.h"
#include "startup/run.h"
#include "startup/settings.h"
#include "wp/wp_key.h"

namespace talven {

namespace {

[[noreturn]] void cannot_open(const std::string& path) {
  std::printf("Cannot open %s\n", path.c_str());
  end_run(kStatusFailure);
}

}  // namespace

void wp_lookup(std::string_view call) {
  std::string cleaned = wp_clean_call(call);
  std::string wp_dir = g_settings.wp_home + "\\wp";
  int32_t record = wp_find_record(wp_dir, cleaned);
  if (record >= 0) wp_print_text(wp_dir, record);
}

std::string wp_clean_call(std::string_view call) {
  size_t from = 0;
  while (from < call.size() && call[from] == ' ') ++from;
  size_t to = from;
  while (to < call.size() && is_ascii_alnum(call[to])) {
    ++to;
  }
  return std::string(call.substr(from, to - from));
}

int32_t wp_find_record(std::string_view wp_dir, std::string_view call) {
  std::string key = make_wp_key(call);
  std::string path = std::string(wp_dir) + "\\WP_SYS.NDX";
  FileHandle index = open_read_only(path);
  if (!index.is_open()) cannot_open(path);

  int64_t length = file_length(index);
  int64_t count = length > 0 ? length / kWpEntrySize : 0;
  // The record numbers are held in 64 bits so that `mid` * 10 and `hi` stay
  // exact whatever the file's length.
  int64_t lo = 0;
  int64_t hi = count;
  int64_t mid = count / 2;
  bool stepped = false;
  bool last = false;
  unsigned char entry[kWpEntrySize];
  // Invariant: on an index sorted by key, the entries before `lo` sort
  // before the key and the entries from `hi` on sort after it, so a match
  // lies in [lo, hi).  `lo` has been compared already except while it is
  // still 0.  While hi - lo is 2 or more every pass makes it smaller.  Once
  // it is 1 the search reads `lo` (setting `stepped`), which finds the
  // smallest key, then `hi` (setting `last`), and the pass after `last` ends
  // it: at most two reads follow the halving.  The read of `hi` may be the
  // entry at `count`, which is not there; its short read ends the search.
  for (;;) {
    if (read_at(index, mid * kWpEntrySize, entry, kWpEntrySize) !=
        kWpEntrySize) {
      return -1;
    }
    int order = compare_wp_key(key.c_str(), entry);
    if (order == 0) return wp_entry_record(entry);
    if (last) return -1;
    if (order < 0) {
      hi = mid;
    } else {
      lo = mid;
    }
    int64_t d = hi - lo;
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

void wp_print_text(std::string_view wp_dir, int32_t record) {
  std::string path = std::string(wp_dir) + "\\WP.SYS";
  FileHandle file = open_read_only(path);
  if (!file.is_open()) cannot_open(path);
  unsigned char buffer[kWpRecordSize];
  int64_t position = static_cast<int64_t>(record) * kWpRecordSize;
  if (record < 0 ||
      read_at(file, position, buffer, kWpRecordSize) != kWpRecordSize) {
    return;
  }
  show_line(18);
  const unsigned char* text = buffer + kWpTextOffset;
  const void* zero = std::memchr(text, 0, kWpTextLength);
  size_t length = zero != nullptr
                      ? static_cast<size_t>(
                            static_cast<const unsigned char*>(zero) - text)
                      : kWpTextLength;
  std::fwrite(text, 1, length, stdout);
  std::fputs("\n\n", stdout);
}

}  // namespace talven
