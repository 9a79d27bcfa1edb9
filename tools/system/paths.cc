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
