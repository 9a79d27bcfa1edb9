#include "platform/path.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/ascii.h"
#include "platform/file.h"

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

bool is_host_separator(char c) { return c == '/'; }

std::vector<std::string> entries_ignoring_case(const std::string& dir,
                                               std::string_view name) {
  return matching_entries(opendir(dir.empty() ? "." : dir.c_str()), name);
}

std::vector<std::string> entries_ignoring_case_in(const DirHandle& dir,
                                                  std::string_view name) {
  if (!dir.is_open()) return {};
  // The handle may be one that cannot be read from; a second descriptor
  // of the same directory can.
  const int fd = openat(static_cast<int>(dir.native()), ".",
                        O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {};
  DIR* d = fdopendir(fd);
  if (d == nullptr) close(fd);
  return matching_entries(d, name);
}

std::string resolve_case(const std::string& host_path) {
  if (host_path.empty() || exists(host_path)) return host_path;
  return resolve_missing_case(host_path);
}

std::string resolve_missing_case(const std::string& host_path) {
  if (host_path.empty()) return host_path;

  // The common case first: a last component (with at most one '/' after
  // it) in a directory that exists as written.  Every component before it
  // then exists as written and is kept, and the last one is matched in the
  // directory's list, where the name as written is listed if it exists (a
  // link that leads nowhere) and wins; a directory that cannot be listed
  // leaves the path as it is, which is what the name as written gives too.
  const size_t name_end =
      host_path.back() == '/' ? host_path.size() - 1 : host_path.size();
  const size_t slash = name_end == 0 ? std::string::npos
                                     : host_path.rfind('/', name_end - 1);
  const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  if (name_end > name_start) {
    const std::string dir = host_path.substr(0, name_start);
    if (dir.empty() || exists(dir)) {
      const std::string name =
          host_path.substr(name_start, name_end - name_start);
      const std::vector<std::string> matches = entries_ignoring_case(dir, name);
      if (matches.empty()) return host_path;
      for (const std::string& match : matches) {
        if (match == name) return host_path;
      }
      return dir + matches.front() + host_path.substr(name_end);
    }
  }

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
  const std::string host = host_form(dos_path);
  if (host.empty()) return false;
  // The name as written first; the match without regard to case only when
  // it names nothing.
  if (stat(host.c_str(), &st) == 0) return S_ISREG(st.st_mode);
  const std::string path = errno == ENOENT || errno == ENOTDIR
                               ? resolve_missing_case(host)
                               : resolve_case(host);
  return path != host && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace talven
