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

bool is_plain_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    if (c == '/' || c == '\0') return false;
    if (fs::path::preferred_separator == '\\' && (c == '\\' || c == ':')) return false;
  }
  return true;
}

std::optional<std::vector<std::string>> relative_names(const std::string& relative) {
  std::vector<std::string> names;
  if (is_absolute_path(relative) || (!relative.empty() && (relative[0] == '/' || relative[0] == '\\'))) {
    return std::nullopt;
  }
  size_t at = 0;
  // Each pass takes the name up to the next separator.
  while (at <= relative.size()) {
    size_t end = relative.find('/', at);
    if (fs::path::preferred_separator == '\\') end = relative.find_first_of("/\\", at);
    if (end == std::string::npos) end = relative.size();
    const std::string name = relative.substr(at, end - at);
    at = end + 1;
    if (name.empty() || name == ".") continue;
    if (!is_plain_name(name)) return std::nullopt;
    names.push_back(name);
  }
  return names;
}

std::optional<std::string> relative_below(const std::string& base, const std::string& path) {
  // A separator at the end names the same directory.
  const auto normal = [](const std::string& text) {
    fs::path p = fs::path(text).lexically_normal();
    while (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
    return p;
  };
  const fs::path from = normal(base);
  const fs::path to = normal(path);
  const fs::path rest = to.lexically_relative(from);
  if (rest.empty()) return std::nullopt;
  std::string text;
  for (const fs::path& part : rest) {
    const std::string name = part.string();
    if (name == "..") return std::nullopt;
    if (name == "." || name.empty()) continue;
    text += (text.empty() ? "" : "/") + name;
  }
  return text;
}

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
