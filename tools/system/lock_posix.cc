// The POSIX system's locks (system/real_system.h): flock on a descriptor
// of the file or directory, which the lock keeps open.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "system/paths.h"
#include "system/real_system.h"

namespace talven::tools {

namespace {

// Locks the open `fd` (or fails with the open's errno when it is -1) and
// gives it to `held`.
LockTaken take(int fd, intptr_t* held) {
  if (fd < 0) return LockTaken::kCannotOpen;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int why = errno;
    close(fd);
    errno = why;
    return why == EWOULDBLOCK ? LockTaken::kBusy : LockTaken::kCannotLock;
  }
  *held = fd;
  return LockTaken::kHeld;
}

}  // namespace

LockTaken RealSystem::lock_directory(const std::string& dir, intptr_t* held) {
  return take(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), held);
}

LockTaken RealSystem::lock_open_file(Descriptor fd, intptr_t* held) {
  return take(fd.release(), held);
}

LockTaken RealSystem::lock_path(const std::string& path, intptr_t* held) {
  return take(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW), held);
}

LockTaken RealSystem::lock_at(const DirectoryHandle& dir, std::string_view name, intptr_t* held) {
  if (!is_plain_name(name) && name != ".") {
    errno = EINVAL;
    return LockTaken::kCannotOpen;
  }
  return take(openat(dir.fd.get(), std::string(name).c_str(),
                     O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK),
              held);
}

void RealSystem::release_lock(intptr_t held) { close(static_cast<int>(held)); }

}  // namespace talven::tools
