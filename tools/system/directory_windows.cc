// The Windows system's calls relative to a held directory
// (system/real_system.h).  The directory is held open (shared, as every
// handle of the tool), and each name in it is opened by the directory's
// path and the name, never through a symbolic link or junction: a link
// found there is refused (ELOOP).
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#include "platform/windows_io.h"
#include "system/wide_names.h"
#include "system/real_system.h"

namespace talven::tools {

namespace {

// True when `path` is a symbolic link or a junction (any reparse point).
bool is_link(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(wide_name(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

std::string entry_of(const DirectoryHandle& dir, std::string_view name) {
  return dir.path + "/" + std::string(name);
}

}  // namespace

DirectoryHandle RealSystem::open_directory(const std::string& path) {
  DirectoryHandle dir;
  dir.path = path;
  if (is_link(path)) {
    errno = ELOOP;
    return dir;
  }
  Descriptor fd = open_to_read(path, Follow::kYes);
  if (!fd.is_open()) return dir;
  FileStatus st;
  if (!status_of(fd.get(), &st) || !st.is_directory()) {
    errno = ENOTDIR;
    return dir;
  }
  dir.fd = std::move(fd);
  return dir;
}

bool RealSystem::names_at(const DirectoryHandle& dir, std::vector<std::string>* found) {
  return names(dir.path, found);
}

Descriptor RealSystem::open_at(const DirectoryHandle& dir, std::string_view name, Access access) {
  const std::string path = entry_of(dir, name);
  int flags = _O_BINARY | _O_NOINHERIT;
  switch (access) {
    case Access::kRead: flags |= _O_RDONLY; break;
    case Access::kAppend: flags |= _O_WRONLY | _O_APPEND; break;
    case Access::kReadCreate: flags |= _O_RDONLY | _O_CREAT; break;
    case Access::kCreateNew: flags |= _O_WRONLY | _O_CREAT | _O_EXCL; break;
  }
  if (access != Access::kCreateNew && is_link(path)) {
    errno = ELOOP;
    return Descriptor();
  }
  return Descriptor(*this, _wopen(wide_name(path).c_str(), flags, _S_IREAD | _S_IWRITE));
}

bool RealSystem::rename_at(const DirectoryHandle& dir, std::string_view from, std::string_view to) {
  return rename(entry_of(dir, from), entry_of(dir, to), Replace::kYes);
}

bool RealSystem::remove_at(const DirectoryHandle& dir, std::string_view name) {
  const std::string path = entry_of(dir, name);
  if (delete_file_named(path)) return true;
  const DWORD why = GetLastError();
  set_errno_from_windows();
  if (why == ERROR_PATH_NOT_FOUND) errno = ENOENT;
  return false;
}

bool RealSystem::sync_held(const DirectoryHandle& dir) { return sync_directory(dir.path); }

}  // namespace talven::tools
