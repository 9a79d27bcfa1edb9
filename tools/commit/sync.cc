#include "commit/sync.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace talven::tools {

// Syncing a directory or a descriptor and making one directory are the
// system's (sync_posix.cc, sync_windows.cc).

namespace {

std::string failed(const std::string& what, const std::string& path) {
  return "cannot " + what + " " + path + ": " + std::strerror(errno);
}

std::string parent_of(const std::string& path) {
  const std::filesystem::path p(path);
  return p.has_parent_path() ? p.parent_path().string() : ".";
}

}  // namespace

bool make_directories(const std::string& dir, std::string* error, const Owner& owner) {
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return true;
  const std::string parent = parent_of(dir);
  if (parent != dir && !make_directories(parent, error, owner)) return false;
  if (!make_directory(dir)) {
    if (errno == EEXIST) return true;
    *error = failed("make the directory", dir);
    return false;
  }
  give_directory_to_owner(dir, owner);
  return sync_directory(parent, error);
}

bool write_fully(int fd, std::string_view bytes) {
  // Each pass writes at least one byte or fails, so the loop ends.
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool sync_file(int fd, const std::string& path, std::string* error) {
  if (!sync_descriptor(fd)) {
    *error = failed("write", path);
    return false;
  }
  return true;
}

bool sync_stream(std::FILE* stream, const std::string& path, std::string* error) {
  if (std::fflush(stream) != 0 || !sync_descriptor(fileno(stream))) {
    *error = failed("write", path);
    return false;
  }
  return true;
}

}  // namespace talven::tools
