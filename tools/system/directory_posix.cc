// The POSIX system's calls relative to a held directory (system/real_system.h):
// openat, fstatat, renameat and unlinkat on the directory's descriptor,
// never following a link at the name.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "system/real_system.h"

namespace talven::tools {

DirectoryHandle RealSystem::open_directory(const std::string& path) {
  DirectoryHandle dir;
  dir.path = path;
  dir.fd = Descriptor(*this, open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  return dir;
}

bool RealSystem::names_at(const DirectoryHandle& dir, std::vector<std::string>* names) {
  names->clear();
  const int copy = dup(dir.fd.get());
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
  int flags = O_NOFOLLOW | O_CLOEXEC;
  switch (access) {
    case Access::kRead: flags |= O_RDONLY; break;
    case Access::kAppend: flags |= O_WRONLY | O_APPEND; break;
    case Access::kReadCreate: flags |= O_RDONLY | O_CREAT; break;
    case Access::kCreateNew: flags |= O_WRONLY | O_CREAT | O_EXCL; break;
  }
  return Descriptor(*this, openat(dir.fd.get(), std::string(name).c_str(), flags, 0644));
}

bool RealSystem::rename_at(const DirectoryHandle& dir, std::string_view from, std::string_view to) {
  return renameat(dir.fd.get(), std::string(from).c_str(), dir.fd.get(),
                  std::string(to).c_str()) == 0;
}

bool RealSystem::remove_at(const DirectoryHandle& dir, std::string_view name) {
  return unlinkat(dir.fd.get(), std::string(name).c_str(), 0) == 0;
}

bool RealSystem::sync_held(const DirectoryHandle& dir) { return fsync(dir.fd.get()) == 0; }

}  // namespace talven::tools
