/*
 * Builds the work that is the same on POSIX systems and Windows out of System's virtual calls, so
 * a real and an in-memory system both run this one code. Failures travel as a false, empty or
 * closed result with the reason in errno, so a step that may change errno must not come between a
 * failed call and the reading of it. The tree walks recurse, by whole path or, in the `_at` forms,
 * from one held directory to the next. The date functions at the end are plain arithmetic on
 * seconds and days.
 */
#include "system/system.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "system/paths.h"
#include "system/words.h"

namespace talven::tools {

std::string entry_path(const DirectoryHandle& dir, std::string_view name) {
  if (name == ".") return dir.path;
  // Either separator counts as an ending one, so "C:\" and "x" give "C:\x".
  const bool ends = !dir.path.empty() && (dir.path.back() == '/' || dir.path.back() == '\\');
  return dir.path + (ends ? "" : "/") + std::string(name);
}

std::string error_text(int error) {
  // An empty `in_use` means the system has no words of its own, and strerror's are used.
  if (error == kErrorInUse && *system_words().in_use != '\0') return system_words().in_use;
  return std::strerror(error);
}

bool System::write_all(int fd, std::string_view bytes) {
  // Each pass writes at least one byte or fails, so the loop ends.
  while (!bytes.empty()) {
    const int64_t n = write(fd, bytes.data(), bytes.size());
    if (n <= 0) {
      // A write of 0 bytes need not set errno, and trying again could loop for ever, so it counts
      // as an input/output error.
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
    // Checked after each piece, so a text of exactly `most` bytes passes and at most one buffer
    // beyond the limit is held in memory.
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
  // Something already gone counts as removed, here and below, so another process removing the same
  // tree does no harm.
  if (!status(path, Follow::kNo, &st)) return errno == ENOENT;
  if (!st.is_directory()) return remove_file(path) || errno == ENOENT;
  std::vector<std::string> entries;
  // The result is not needed: if the entries cannot be listed, removing the directory still works
  // when it is empty and fails when it is not.
  names(path, &entries);
  bool all = true;
  // The call stands before `&& all` so that one entry that cannot be removed does not keep the
  // rest from being tried.
  for (const std::string& name : entries) all = remove_tree(path + "/" + name) && all;
  return (remove_directory(path) || errno == ENOENT) && all;
}

int64_t System::tree_size(const std::string& path) {
  FileStatus st;
  if (!status(path, Follow::kNo, &st)) return 0;
  if (st.is_file()) return st.size;
  // Links and special files count as 0, as does whatever cannot be looked at, so the total is a
  // lower bound.
  if (!st.is_directory()) return 0;
  std::vector<std::string> entries;
  names(path, &entries);
  int64_t total = 0;
  for (const std::string& name : entries) total += tree_size(path + "/" + name);
  return total;
}

bool System::remove_tree_at(const DirectoryHandle& dir, std::string_view name) {
  FileStatus st;
  if (!status_at(dir, name, &st)) return errno == ENOENT;
  if (!st.is_directory()) return remove_at(dir, name) || errno == ENOENT;
  bool all = true;
  {
    // Closed at the end of this block, before the directory itself is removed: Windows can refuse
    // to remove a directory, or keep its name taken, while a handle to it is open.
    const DirectoryHandle below = open_directory_at(dir, name);
    std::vector<std::string> entries;
    if (below.is_open() && names_at(below, &entries)) {
      for (const std::string& entry : entries) all = remove_tree_at(below, entry) && all;
    }
  }
  return (remove_directory_at(dir, name) || errno == ENOENT) && all;
}

int64_t System::tree_size_at(const DirectoryHandle& dir, std::string_view name) {
  FileStatus st;
  if (!status_at(dir, name, &st)) return 0;
  if (st.is_file()) return st.size;
  if (!st.is_directory()) return 0;
  const DirectoryHandle below = open_directory_at(dir, name);
  std::vector<std::string> entries;
  if (!below.is_open() || !names_at(below, &entries)) return 0;
  int64_t total = 0;
  for (const std::string& entry : entries) total += tree_size_at(below, entry);
  return total;
}

namespace {

// Six characters that make a temporary's name unique.
std::string unique_suffix(std::mt19937_64& random) {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  // The `- 1` leaves out the string's closing NUL, so the index runs from 0 to 61.
  for (int i = 0; i < 6; ++i) suffix += kLetters[random() % (sizeof kLetters - 1)];
  return suffix;
}

// Tries names `stem` + six characters with `make` until one is made or
// fails for another reason than a name taken; 100 tries at most.
template <typename Make>
bool make_unique_name(const std::string& stem, std::string* name, Make make) {
  std::mt19937_64 random(std::random_device{}());
  for (int attempt = 0; attempt < 100; ++attempt) {
    *name = stem + unique_suffix(random);
    if (make(*name)) return true;
    // `make` must leave errno set when it fails, as only EEXIST leads to another name. After the
    // last try errno is still EEXIST for the caller.
    if (errno != EEXIST) return false;
  }
  return false;
}

}  // namespace

Descriptor System::make_temporary_file_at(const DirectoryHandle& dir, const std::string& stem,
                                          std::string* name) {
  Descriptor fd;
  // The result is dropped because `fd` tells the same: it stays closed unless a try succeeded.
  // `*name` holds the last name tried even then.
  make_unique_name(stem, name, [&](const std::string& candidate) {
    fd = open_at(dir, candidate, Access::kCreateNew);
    return fd.is_open();
  });
  return fd;
}

bool System::make_temporary_directory_at(const DirectoryHandle& dir, const std::string& stem,
                                         std::string* name) {
  return make_unique_name(stem, name, [&](const std::string& candidate) {
    return make_directory_at(dir, candidate);
  });
}

Descriptor System::open_regular_file(const std::string& path, Follow follow,
                                     std::string* error) {
  Descriptor fd = open_without_waiting(path, follow);
  if (!fd.is_open()) {
    *error = path + ": " + (errno == ENOENT ? "does not exist" : error_text(errno));
    return fd;
  }
  FileStatus st;
  // The type is asked of the open descriptor, not of the path, so the file judged is the one that
  // will be read, even if the name is given to another meanwhile.
  if (!status_of(fd.get(), &st) || !st.is_file()) {
    *error = path + " is not a regular file (a directory, a FIFO, a device or a socket), "
                    "so it is not read";
    fd.reset();
    // Set after the reset, since closing may change errno.
    errno = st.is_directory() ? EISDIR : EINVAL;
  }
  return fd;
}

bool System::make_directory_tree(const std::string& dir) {
  if (is_directory(dir)) return true;
  const std::string parent = parent_path(dir);
  // Parents are made first, down from the nearest directory that exists; an empty parent, or one
  // equal to `dir`, ends the recursion.
  if (!parent.empty() && parent != dir && !make_directory_tree(parent)) return false;
  if (make_directory(dir)) return true;
  // Kept because the is_directory call below may overwrite errno.
  const int why = errno;
  // Another process may have made the directory since the first check; a file of that name is
  // still a failure.
  if (why == EEXIST && is_directory(dir)) return true;
  errno = why;
  return false;
}

bool System::same_file(const std::string& a, const std::string& b) {
  FileStatus first;
  FileStatus second;
  // Compares device and inode together, as inode numbers repeat across devices. Two missing paths
  // are not the same file.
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
  // `%` keeps the sign of its left side, hence the second round: minute 30 at 300 minutes west
  // gives -270, then 1170, which is 19:30 of the day before.
  return static_cast<int>(((utc_minute + *east) % kDay + kDay) % kDay);
}

namespace {

// The civil date of the day `days` after 1970-01-01 (proleptic Gregorian).
void civil_from_days(int64_t days, int64_t& year, int& month, int& day) {
  // Counts from 0000-03-01 instead, so that a leap day falls at the end of its year. Day 0 becomes
  // 719468: era 4, day 135080 of it, year 369, day 306 of that year, shifted month 10, which comes
  // out as 1970-01-01.
  days += 719468;
  // Rounds down for negative days too; an era is 400 years, or 146097 days.
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t of_era = days - era * 146097;
  // Takes the leap days out before dividing by 365, which keeps the year within 0 to 399.
  const int64_t year_of_era = (of_era - of_era / 1460 + of_era / 36524 - of_era / 146096) / 365;
  const int64_t of_year = of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // From March on, each five months hold 153 days (31, 30, 31, 30, 31), so this gives 0 for March
  // up to 11 for February.
  const int64_t shifted_month = (5 * of_year + 2) / 153;
  day = static_cast<int>(of_year - (153 * shifted_month + 2) / 5 + 1);
  month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
  // January and February belong to the year begun the March before, so they need one more.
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
  // Division rounds towards zero, so times before 1970 borrow a day: -1 becomes day -1 and second
  // 86399, shown as 1969-12-31 23:59:59.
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
