#include "platform/path.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/ascii.h"

namespace talven {

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Reads the entries of `d`, which it closes.
std::vector<std::string> matching_entries(DIR* d, std::string_view name) {
  std::vector<std::string> found;
  if (d == nullptr) return found;
  const std::string wanted(name);
  while (struct dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, wanted.c_str()) == 0) found.emplace_back(e->d_name);
  }
  closedir(d);
  return found;
}

}  // namespace

std::string host_form(std::string_view dos_path) {
  if (dos_path.size() >= 2 && is_ascii_letter(dos_path[0]) &&
      dos_path[1] == ':') {
    dos_path.remove_prefix(2);
  }
  std::string out(dos_path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

std::vector<std::string> entries_ignoring_case(const std::string& dir,
                                               std::string_view name) {
  return matching_entries(opendir(dir.empty() ? "." : dir.c_str()), name);
}

std::vector<std::string> entries_ignoring_case_at(int dir_fd,
                                                  std::string_view name) {
  // The handle may be one that cannot be read from; a second descriptor
  // of the same directory can.
  const int fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {};
  DIR* d = fdopendir(fd);
  if (d == nullptr) close(fd);
  return matching_entries(d, name);
}

std::string resolve_case(const std::string& host_path) {
  if (host_path.empty() || exists(host_path)) return host_path;

  // Walk the components; `resolved` always names an existing directory
  // (or is empty for the current directory, "/" for the root).
  std::string resolved = host_path[0] == '/' ? "/" : "";
  size_t pos = 0;
  while (pos < host_path.size()) {
    const size_t slash = host_path.find('/', pos);
    const size_t stop = slash == std::string::npos ? host_path.size() : slash;
    const std::string part = host_path.substr(pos, stop - pos);
    pos = stop + (slash == std::string::npos ? 0 : 1);
    if (part.empty()) continue;
    std::string candidate = resolved + part;
    if (!exists(candidate)) {
      const std::vector<std::string> matches =
          entries_ignoring_case(resolved, part);
      if (matches.empty()) return host_path;
      candidate = resolved + matches.front();
    }
    resolved = candidate;
    if (slash != std::string::npos) resolved += '/';
  }
  return resolved;
}

std::string map_path(std::string_view dos_path) {
  return resolve_case(host_form(dos_path));
}

bool is_regular_file(std::string_view dos_path) {
  struct stat st;
  const std::string path = map_path(dos_path);
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace talven
