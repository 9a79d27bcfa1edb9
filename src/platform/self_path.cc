#include "platform/self_path.h"

#include <unistd.h>

#include <vector>

#include "platform/path.h"

namespace talven {

namespace {

std::string join(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

}  // namespace

std::string program_path(const char* argv0) {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) break;
    if (static_cast<size_t>(n) < buffer.size()) {
      return std::string(buffer.data(), static_cast<size_t>(n));
    }
    buffer.resize(buffer.size() * 2);
  }
  return argv0 != nullptr ? std::string(argv0) : std::string();
}

std::string find_on_search_path(const std::string& name,
                                std::string_view path_list) {
  std::vector<char> cwd(4096);
  while (getcwd(cwd.data(), cwd.size()) == nullptr) {
    if (cwd.size() > (1u << 20)) break;
    cwd.resize(cwd.size() * 2);
  }
  std::vector<std::string> dirs;
  if (cwd[0] == '/') dirs.emplace_back(cwd.data());
  size_t pos = 0;
  while (pos <= path_list.size()) {
    size_t colon = path_list.find(':', pos);
    if (colon == std::string_view::npos) colon = path_list.size();
    if (colon > pos) dirs.emplace_back(path_list.substr(pos, colon - pos));
    pos = colon + 1;
  }
  return find_in_directories(name, dirs);
}

std::string find_in_directories(const std::string& name,
                                const std::vector<std::string>& dirs) {
  for (const std::string& dir : dirs) {
    if (dir.empty()) continue;
    std::string candidate = join(dir, name);
    if (is_regular_file(candidate)) return candidate;
  }
  return std::string();
}

}  // namespace talven
