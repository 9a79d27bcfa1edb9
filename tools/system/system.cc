#include "system/system.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "system/paths.h"
#include "system/words.h"

namespace talven::tools {

std::string error_text(int error) {
  if (error == kErrorInUse && *system_words().in_use != '\0') return system_words().in_use;
  return std::strerror(error);
}

bool System::write_all(int fd, std::string_view bytes) {
  // Each pass writes at least one byte or fails, so the loop ends.
  while (!bytes.empty()) {
    const int64_t n = write(fd, bytes.data(), bytes.size());
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::optional<std::string> System::read_all(int fd, size_t most) {
  std::string text;
  char buffer[8192];
  // Each pass reads one piece, or ends at the file's end or an error.
  for (;;) {
    const int64_t n = read(fd, buffer, sizeof buffer);
    if (n < 0) return std::nullopt;
    if (n == 0) return text;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > most) return std::nullopt;
  }
}

bool System::remove_entry(const std::string& path) {
  FileStatus st;
  if (!status(path, Follow::kNo, &st)) return false;
  return st.is_directory() ? remove_directory(path) : remove_file(path);
}

bool System::remove_tree(const std::string& path) {
  FileStatus st;
  if (!status(path, Follow::kNo, &st)) return errno == ENOENT;
  if (!st.is_directory()) return remove_file(path) || errno == ENOENT;
  std::vector<std::string> entries;
  names(path, &entries);
  bool all = true;
  for (const std::string& name : entries) all = remove_tree(path + "/" + name) && all;
  return (remove_directory(path) || errno == ENOENT) && all;
}

int64_t System::tree_size(const std::string& path) {
  FileStatus st;
  if (!status(path, Follow::kNo, &st)) return 0;
  if (st.is_file()) return st.size;
  if (!st.is_directory()) return 0;
  std::vector<std::string> entries;
  names(path, &entries);
  int64_t total = 0;
  for (const std::string& name : entries) total += tree_size(path + "/" + name);
  return total;
}

bool System::make_directory_tree(const std::string& dir) {
  if (is_directory(dir)) return true;
  const std::string parent = parent_path(dir);
  if (!parent.empty() && parent != dir && !make_directory_tree(parent)) return false;
  if (make_directory(dir)) return true;
  const int why = errno;
  if (why == EEXIST && is_directory(dir)) return true;
  errno = why;
  return false;
}

bool System::same_file(const std::string& a, const std::string& b) {
  FileStatus first;
  FileStatus second;
  return status(a, Follow::kYes, &first) && status(b, Follow::kYes, &second) &&
         first.inode == second.inode;
}

bool System::exists(const std::string& path, Follow follow) {
  FileStatus st;
  return status(path, follow, &st);
}

bool System::is_directory(const std::string& path, Follow follow) {
  FileStatus st;
  return status(path, follow, &st) && st.is_directory();
}

bool System::is_file(const std::string& path, Follow follow) {
  FileStatus st;
  return status(path, follow, &st) && st.is_file();
}

int System::local_minute_of_utc(int utc_minute) {
  const std::optional<int64_t> east = minutes_east_of_utc(now());
  if (!east) return utc_minute;
  constexpr int64_t kDay = 24 * 60;
  return static_cast<int>(((utc_minute + *east) % kDay + kDay) % kDay);
}

namespace {

// The civil date of the day `days` after 1970-01-01 (proleptic Gregorian).
void civil_from_days(int64_t days, int64_t& year, int& month, int& day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t of_era = days - era * 146097;
  const int64_t year_of_era = (of_era - of_era / 1460 + of_era / 36524 - of_era / 146096) / 365;
  const int64_t of_year = of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t shifted_month = (5 * of_year + 2) / 153;
  day = static_cast<int>(of_year - (153 * shifted_month + 2) / 5 + 1);
  month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
  year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace

std::string utc_time_text(int64_t seconds) {
  constexpr int64_t kDay = 86400;
  // Beyond the years a broken-down time holds, as the C library says.
  constexpr int64_t kMost = INT64_C(67767976233316800);
  if (seconds > kMost || seconds < -kMost) return std::to_string(seconds) + " s after 1970";
  int64_t days = seconds / kDay;
  int64_t in_day = seconds % kDay;
  if (in_day < 0) {
    in_day += kDay;
    --days;
  }
  int64_t year = 0;
  int month = 0;
  int day = 0;
  civil_from_days(days, year, month, day);
  char text[64];
  std::snprintf(text, sizeof text, "%lld-%02d-%02d %02d:%02d:%02d UTC",
                static_cast<long long>(year), month, day, static_cast<int>(in_day / 3600),
                static_cast<int>(in_day / 60 % 60), static_cast<int>(in_day % 60));
  return text;
}

}  // namespace talven::tools
