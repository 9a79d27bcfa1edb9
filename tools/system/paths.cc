#include "system/paths.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <filesystem>

namespace talven::tools {

namespace fs = std::filesystem;

namespace {

// A name as std::filesystem takes it, and back: as UTF-8, the form the
// tool keeps names in on Windows (on POSIX systems the bytes as they are).
// A byte string given to std::filesystem as it is would be read in
// another code page there and come back changed.
fs::path as_path(const std::string& name) {
  return fs::path(std::u8string(name.begin(), name.end()));
}

std::string as_name(const fs::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

}  // namespace

std::string parent_path(const std::string& path) { return as_name(as_path(path).parent_path()); }

std::string parent_of(const std::string& path) {
  const fs::path p = as_path(path);
  return p.has_parent_path() ? as_name(p.parent_path()) : ".";
}

std::string file_name(const std::string& path) { return as_name(as_path(path).filename()); }

std::string joined(const std::string& dir, const std::string& name) {
  return as_name(as_path(dir) / as_path(name));
}

std::string lexically_normal(const std::string& path) {
  return as_name(as_path(path).lexically_normal());
}

std::string name_hash(std::string_view name) {
  uint64_t hash = 14695981039346656037ull;
  for (char c : name) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char hex[24];
  std::snprintf(hex, sizeof hex, "%016" PRIx64, hash);
  return hex;
}

bool is_absolute_path(const std::string& path) { return as_path(path).is_absolute(); }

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
  const fs::path found = fs::canonical(as_path(path), ec);
  if (ec) {
    errno = ec.value();
    return std::nullopt;
  }
  return as_name(found);
}

std::string absolute_path(const std::string& path) {
  std::error_code ec;
  const fs::path full = fs::absolute(as_path(path), ec);
  return ec ? path : as_name(full);
}

}  // namespace talven::tools
