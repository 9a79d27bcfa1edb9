#include "commit/sync.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace talven::tools {

namespace {

std::string failed(const std::string& what, const std::string& path) {
  return "cannot " + what + " " + path + ": " + std::strerror(errno);
}

std::string parent_of(const std::string& path) {
  const std::filesystem::path p(path);
  return p.has_parent_path() ? p.parent_path().string() : ".";
}

}  // namespace

bool sync_directory(const std::string& dir, std::string* error) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *error = failed("sync the directory", dir);
    return false;
  }
  const bool ok = fsync(fd) == 0;
  if (!ok) *error = failed("sync the directory", dir);
  close(fd);
  return ok;
}

bool make_directories(const std::string& dir, std::string* error, const Owner& owner) {
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return true;
  const std::string parent = parent_of(dir);
  if (parent != dir && !make_directories(parent, error, owner)) return false;
  if (mkdir(dir.c_str(), 0777) != 0) {
    if (errno == EEXIST) return true;
    *error = failed("make the directory", dir);
    return false;
  }
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    give_to_owner(fd, owner);
    close(fd);
  }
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
  if (fsync(fd) != 0) {
    *error = failed("write", path);
    return false;
  }
  return true;
}

bool sync_stream(std::FILE* stream, const std::string& path, std::string* error) {
  if (std::fflush(stream) != 0 || fsync(fileno(stream)) != 0) {
    *error = failed("write", path);
    return false;
  }
  return true;
}

}  // namespace talven::tools
