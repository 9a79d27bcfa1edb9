#include "platform/self_path.h"

#include <vector>

#include "platform/path.h"

namespace talven {

// The program's own path, the current directory and the joining of paths
// are the system's (self_path_posix.cc, self_path_windows.cc).

std::string find_on_search_path(const std::string& name,
                                std::string_view path_list) {
  std::vector<std::string> dirs;
  std::string cwd = current_directory();
  if (!cwd.empty()) dirs.push_back(std::move(cwd));
  size_t pos = 0;
  while (pos <= path_list.size()) {
    size_t end = path_list.find(kSearchPathSeparator, pos);
    if (end == std::string_view::npos) end = path_list.size();
    if (end > pos) dirs.emplace_back(path_list.substr(pos, end - pos));
    pos = end + 1;
  }
  return find_in_directories(name, dirs);
}

std::string find_in_directories(const std::string& name,
                                const std::vector<std::string>& dirs) {
  for (const std::string& dir : dirs) {
    if (dir.empty()) continue;
    std::string candidate = join_path(dir, name);
    if (is_regular_file(candidate)) return candidate;
  }
  return std::string();
}

}  // namespace talven
