#include "commit/temporaries.h"

#include <dirent.h>
#include <unistd.h>

#include <filesystem>

#include "base/decimal.h"
#include "commit/lock.h"

namespace talven::tools {

namespace {

namespace fs = std::filesystem;

int64_t size_of(const std::string& path) {
  std::error_code ec;
  if (fs::is_regular_file(fs::symlink_status(path, ec))) {
    return static_cast<int64_t>(fs::file_size(path, ec));
  }
  int64_t total = 0;
  for (const auto& entry : fs::recursive_directory_iterator(path, ec)) {
    if (entry.is_regular_file(ec)) total += static_cast<int64_t>(entry.file_size(ec));
  }
  return total;
}

// True when no running write holds the temporary at `path`.
bool writer_gone(const std::string& path) {
  Lock probe;
  std::string unused;
  return probe.lock_existing(path, &unused) == Lock::Taken::kHeld;
}

}  // namespace

std::string temporary_pattern(const std::string& dir, const std::string& name) {
  return (dir == "/" ? "" : dir) + "/." + name + ".tmp-" + std::to_string(getpid()) +
         "-XXXXXX";
}

bool is_temporary_name(const std::string& name) {
  if (name.size() < 2 || name[0] != '.') return false;
  const size_t at = name.rfind(".tmp-");
  if (at == std::string::npos || at == 0) return false;
  // PID, '-', six characters.
  const size_t dash = name.find('-', at + 5);
  return dash != std::string::npos && dash > at + 5 &&
         parse_unsigned(name.substr(at + 5, dash - at - 5)) && name.size() == dash + 7;
}

std::vector<StaleTemporary> stale_temporaries(const std::string& dir) {
  std::vector<StaleTemporary> found;
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return found;
  std::vector<std::string> names;
  while (struct dirent* e = readdir(d)) {
    if (is_temporary_name(e->d_name)) names.emplace_back(e->d_name);
  }
  closedir(d);
  for (const std::string& name : names) {
    const std::string path = dir + "/" + name;
    if (writer_gone(path)) found.push_back({path, size_of(path)});
  }
  return found;
}

void remove_stale_temporaries(const std::string& dir) {
  for (const StaleTemporary& stale : stale_temporaries(dir)) {
    std::error_code ec;
    fs::remove_all(stale.path, ec);
  }
}

}  // namespace talven::tools
