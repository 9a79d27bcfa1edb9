#include "platform/path.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <vector>

#include "platform/ascii.h"

namespace talven {

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `name` without regard to ASCII case,
// or the empty string when there is none.
std::string find_entry_ignoring_case(const std::string& dir,
                                     const std::string& name) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return std::string();
  std::string found;
  while (struct dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, name.c_str()) == 0) {
      found = e->d_name;
      break;
    }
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

std::string resolve_case(const std::string& host_path) {
  if (host_path.empty() || exists(host_path)) return host_path;

  // Walk the components; `resolved` always names an existing directory
  // (or is empty for the current directory, "/" for the root).
  std::string resolved = host_path[0] == '/' ? "/" : "";
  size_t pos = 0;
  while (pos < host_path.size()) {
    size_t slash = host_path.find('/', pos);
    size_t stop = slash == std::string::npos ? host_path.size() : slash;
    std::string part = host_path.substr(pos, stop - pos);
    pos = stop + (slash == std::string::npos ? 0 : 1);
    if (part.empty()) continue;
    std::string candidate = resolved + part;
    if (!exists(candidate)) {
      std::string match = find_entry_ignoring_case(resolved, part);
      if (match.empty()) return host_path;
      candidate = resolved + match;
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
  std::string path = map_path(dos_path);
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace talven
