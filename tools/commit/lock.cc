#include "commit/lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace talven::tools {

Lock::Taken Lock::take(int fd, const std::string& path, std::string* error) {
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int why = errno;
    close(fd);
    if (why == EWOULDBLOCK) return Taken::kBusy;
    *error = "cannot lock " + path + ": " + std::strerror(why);
    return Taken::kFailed;
  }
  fd_.reset(fd);
  return Taken::kHeld;
}

Lock::Taken Lock::lock_directory(const std::string& dir, std::string* error) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    *error = "cannot open the directory " + dir + ": " + std::strerror(errno);
    return Taken::kFailed;
  }
  return take(fd, dir, error);
}

Lock::Taken Lock::lock_open_file(Descriptor fd, const std::string& path, std::string* error) {
  if (!fd.is_open()) return Taken::kFailed;
  const int raw = fd.get();
  fd.release();
  return take(raw, path, error);
}

}  // namespace talven::tools
