#include "commit/lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace talven::tools {

namespace {

// Locks the open `fd` (or fails with the open's errno when it is -1) and
// gives it to `held`.
Lock::Taken take(int fd, const std::string& path, NativeHandle& held,
                 std::string* error, const char* cannot_open) {
  if (fd < 0) {
    *error = cannot_open + path + ": " + std::strerror(errno);
    return Lock::Taken::kFailed;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int why = errno;
    close(fd);
    if (why == EWOULDBLOCK) return Lock::Taken::kBusy;
    *error = "cannot lock " + path + ": " + std::strerror(why);
    return Lock::Taken::kFailed;
  }
  held = fd;
  return Lock::Taken::kHeld;
}

}  // namespace

Lock::Taken Lock::lock_directory(const std::string& dir, std::string* error) {
  release();
  return take(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), dir, handle_, error,
              "cannot open the directory ");
}

Lock::Taken Lock::lock_open_file(Descriptor fd, const std::string& path, std::string* error) {
  release();
  if (!fd.is_open()) return Taken::kFailed;
  return take(fd.release(), path, handle_, error, "cannot open ");
}

Lock::Taken Lock::lock_existing(const std::string& path, std::string* error) {
  release();
  return take(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW), path, handle_, error,
              "cannot open ");
}

void Lock::release() {
  if (handle_ != kNoHandle) {
    close(static_cast<int>(handle_));
    handle_ = kNoHandle;
  }
}

}  // namespace talven::tools
