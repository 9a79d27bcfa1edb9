// The POSIX system's calls relative to a held directory (system/real_system.h):
// openat, fstatat, mkdirat, renameat2, linkat, symlinkat, readlinkat and
// unlinkat on the directory's descriptor, never following a link at the
// name, and opens that never wait on a FIFO or a device (O_NONBLOCK, then
// cleared).
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "system/paths.h"
#include "system/real_system.h"

namespace talven::tools {

namespace {

// True when `name` is one entry's name ("." for the directory itself
// where `dot`); else false with errno EINVAL: a call relative to a held
// directory never takes a path, which could lead out of it.
bool one_name(std::string_view name, bool dot = false) {
  if (is_plain_name(name) || (dot && name == ".")) return true;
  errno = EINVAL;
  return false;
}

// `fd`, opened with O_NONBLOCK, made to block again; -1 (errno kept) as
// it came.
int blocking(int fd) {
  if (fd < 0) return fd;
  const int flags = fcntl(fd, F_GETFL);
  // F_SETFL changes the status flags alone, so O_CLOEXEC, a descriptor flag, stays set.
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

}  // namespace

DirectoryHandle RealSystem::open_directory(const std::string& path, Follow follow) {
  DirectoryHandle dir;
  dir.path = path;
  // O_NOFOLLOW refuses a link as the last part of the path; links in the directories above it are
  // still followed.
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow == Follow::kNo ? O_NOFOLLOW : 0);
  dir.fd = Descriptor(*this, open(path.c_str(), flags));
  return dir;
}

bool RealSystem::names_at(const DirectoryHandle& dir, std::vector<std::string>* names) {
  names->clear();
  // closedir closes the descriptor that fdopendir was given, so the listing has one of its own.
  // Opening "." anew, where dup would share the read position, makes a listing start at the first
  // entry however many came before.
  const int copy = openat(dir.fd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (copy < 0) return false;
  DIR* d = fdopendir(copy);
  if (d == nullptr) {
    ::close(copy);
    return false;
  }
  while (struct dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names->push_back(name);
  }
  closedir(d);
  return true;
}

Descriptor RealSystem::open_at(const DirectoryHandle& dir, std::string_view name, Access access) {
  if (!one_name(name)) return Descriptor();
  int flags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  switch (access) {
    case Access::kRead: flags |= O_RDONLY; break;
    case Access::kAppend: flags |= O_WRONLY | O_APPEND; break;
    case Access::kReadCreate: flags |= O_RDONLY | O_CREAT; break;
    case Access::kCreateNew: flags |= O_WRONLY | O_CREAT | O_EXCL; break;
  }
  // The mode counts when a file is created, less the umask: 0644 under 027 gives 0640.
  return Descriptor(*this, blocking(openat(dir.fd.get(), std::string(name).c_str(), flags, 0644)));
}

DirectoryHandle RealSystem::open_directory_at(const DirectoryHandle& dir, std::string_view name) {
  DirectoryHandle below;
  // Set before the name is checked, so a handle that did not open still tells which path was
  // meant.
  below.path = entry_path(dir, name);
  if (!one_name(name, true)) return below;
  below.fd = Descriptor(*this, openat(dir.fd.get(), std::string(name).c_str(),
                                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  return below;
}

bool RealSystem::make_directory_at(const DirectoryHandle& dir, std::string_view name) {
  if (!one_name(name)) return false;
  // 0777 less the umask: 022 gives 0755.
  return mkdirat(dir.fd.get(), std::string(name).c_str(), 0777) == 0;
}

bool RealSystem::rename_at(const DirectoryHandle& dir, std::string_view from, std::string_view to,
                           Replace replace) {
  if (!one_name(from) || !one_name(to)) return false;
  // RENAME_NOREPLACE makes the kernel refuse a taken `to` with EEXIST in the same step as the
  // rename, so no other process can put a file there between a check and the move.
  return renameat2(dir.fd.get(), std::string(from).c_str(), dir.fd.get(),
                   std::string(to).c_str(), replace == Replace::kNo ? RENAME_NOREPLACE : 0) == 0;
}

bool RealSystem::exchange_at(const DirectoryHandle& dir, std::string_view a, std::string_view b) {
  if (!one_name(a) || !one_name(b)) return false;
  // Both names must exist; they swap in one step, so neither is missing at any moment.
  return renameat2(dir.fd.get(), std::string(a).c_str(), dir.fd.get(), std::string(b).c_str(),
                   RENAME_EXCHANGE) == 0;
}

bool RealSystem::link_at(const DirectoryHandle& from_dir, std::string_view from,
                         const DirectoryHandle& to_dir, std::string_view to) {
  if (!one_name(from) || !one_name(to)) return false;
  // With flags 0 a symbolic link at `from` gets the second name itself, not the file it leads to.
  return linkat(from_dir.fd.get(), std::string(from).c_str(), to_dir.fd.get(),
                std::string(to).c_str(), 0) == 0;
}

bool RealSystem::symbolic_link_at(const std::string& target, const DirectoryHandle& dir,
                                  std::string_view name) {
  if (!one_name(name)) return false;
  // The target is stored as given and may be a path; one_name holds for the new link's name alone.
  return symlinkat(target.c_str(), dir.fd.get(), std::string(name).c_str()) == 0;
}

std::optional<std::string> RealSystem::link_target_at(const DirectoryHandle& dir,
                                                      std::string_view name) {
  if (!one_name(name)) return std::nullopt;
  std::vector<char> buffer(PATH_MAX + 1);
  const ssize_t n =
      readlinkat(dir.fd.get(), std::string(name).c_str(), buffer.data(), buffer.size());
  if (n < 0) return std::nullopt;
  // readlinkat cuts a long target without an error and adds no NUL, so a full buffer may hold part
  // of one and is refused.
  if (static_cast<size_t>(n) >= buffer.size()) {
    errno = ENAMETOOLONG;
    return std::nullopt;
  }
  return std::string(buffer.data(), static_cast<size_t>(n));
}

bool RealSystem::remove_at(const DirectoryHandle& dir, std::string_view name) {
  if (!one_name(name)) return false;
  return unlinkat(dir.fd.get(), std::string(name).c_str(), 0) == 0;
}

bool RealSystem::remove_directory_at(const DirectoryHandle& dir, std::string_view name) {
  if (!one_name(name)) return false;
  // AT_REMOVEDIR makes this an rmdir: a directory with entries in it is refused.
  return unlinkat(dir.fd.get(), std::string(name).c_str(), AT_REMOVEDIR) == 0;
}

// Makes names added, renamed or removed in the directory last through a crash; a file's contents
// need a sync of their own.
bool RealSystem::sync_held(const DirectoryHandle& dir) { return fsync(dir.fd.get()) == 0; }

}  // namespace talven::tools
