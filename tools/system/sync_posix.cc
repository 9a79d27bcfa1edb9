// The POSIX system's syncs (system/real_system.h).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "system/real_system.h"

namespace talven::tools {

bool RealSystem::sync(int fd) { return fsync(fd) == 0; }

bool RealSystem::sync_directory(const std::string& dir) {
  // O_DIRECTORY makes the open fail on anything but a directory.
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fsync(fd) == 0;
  // close may change errno, so fsync's is kept for the caller's message.
  const int why = errno;
  ::close(fd);
  errno = why;
  return ok;
}

}  // namespace talven::tools
