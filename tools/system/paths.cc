#include "system/paths.h"

#include <cerrno>
#include <filesystem>

namespace talven::tools {

namespace fs = std::filesystem;

std::string parent_path(const std::string& path) { return fs::path(path).parent_path().string(); }

std::string parent_of(const std::string& path) {
  const fs::path p(path);
  return p.has_parent_path() ? p.parent_path().string() : ".";
}

std::string file_name(const std::string& path) { return fs::path(path).filename().string(); }

std::string joined(const std::string& dir, const std::string& name) {
  return (fs::path(dir) / name).string();
}

std::string lexically_normal(const std::string& path) {
  return fs::path(path).lexically_normal().string();
}

bool is_absolute_path(const std::string& path) { return fs::path(path).is_absolute(); }

std::optional<std::string> canonical_path(const std::string& path) {
  std::error_code ec;
  const fs::path found = fs::canonical(path, ec);
  if (ec) {
    errno = ec.value();
    return std::nullopt;
  }
  return found.string();
}

std::string absolute_path(const std::string& path) {
  std::error_code ec;
  const fs::path full = fs::absolute(path, ec);
  return ec ? path : full.string();
}

}  // namespace talven::tools
