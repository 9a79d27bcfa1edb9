#include "platform/self_path.h"

#include <unistd.h>

#include <vector>

namespace talven {

const char kSearchPathSeparator = ':';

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

std::string current_directory() {
  std::vector<char> cwd(4096);
  while (getcwd(cwd.data(), cwd.size()) == nullptr) {
    if (cwd.size() > (1u << 20)) return std::string();
    cwd.resize(cwd.size() * 2);
  }
  // A directory that cannot be reached from the root is given as
  // "(unreachable)...", which is no path.
  return cwd[0] == '/' ? std::string(cwd.data()) : std::string();
}

std::string join_path(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

}  // namespace talven
