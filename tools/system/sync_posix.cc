#include "commit/sync.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace talven::tools {

bool sync_directory(const std::string& dir, std::string* error) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *error = "cannot sync the directory " + dir + ": " + std::strerror(errno);
    return false;
  }
  const bool ok = fsync(fd) == 0;
  if (!ok) *error = "cannot sync the directory " + dir + ": " + std::strerror(errno);
  close(fd);
  return ok;
}

bool sync_descriptor(int fd) { return fsync(fd) == 0; }

bool make_directory(const std::string& dir) { return mkdir(dir.c_str(), 0777) == 0; }

}  // namespace talven::tools
