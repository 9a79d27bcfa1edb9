// The Windows system's calls relative to a held directory
// (system/real_system.h).  The directory is held open (shared, as every
// handle of the tool), and each name in it is opened by the directory's
// path and the name, never through a symbolic link or junction: a reparse
// point found at the name is refused (ELOOP).  What differs from POSIX
// systems: a held directory renamed away meanwhile is still named by its
// old path, and a reparse point put at one of the directories above the
// name between the check and the call is followed; Windows lets only a
// privileged user make symbolic links, and files take their directory's
// access list, so no other user's link can stand there unless the access
// list lets that user write there.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#include "platform/windows_io.h"
#include "system/paths.h"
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

// True when `name` is one entry's name ("." for the directory itself
// where `dot`); else false with errno EINVAL: a call relative to a held
// directory never takes a path, which could lead out of it.
bool one_name(std::string_view name, bool dot = false) {
  if (is_plain_name(name) || (dot && name == ".")) return true;
  errno = EINVAL;
  return false;
}

}  // namespace

DirectoryHandle RealSystem::open_directory(const std::string& path, Follow follow) {
  DirectoryHandle dir;
  dir.path = path;
  if (follow == Follow::kNo && is_link(path)) {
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
  if (!one_name(name)) return Descriptor();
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

DirectoryHandle RealSystem::open_directory_at(const DirectoryHandle& dir, std::string_view name) {
  if (!one_name(name, true)) return DirectoryHandle{Descriptor(), entry_of(dir, name)};
  return open_directory(entry_of(dir, name), Follow::kNo);
}

bool RealSystem::make_directory_at(const DirectoryHandle& dir, std::string_view name) {
  if (!one_name(name)) return false;
  return make_directory(entry_of(dir, name));
}

bool RealSystem::rename_at(const DirectoryHandle& dir, std::string_view from, std::string_view to,
                           Replace replace) {
  if (!one_name(from) || !one_name(to)) return false;
  return rename(entry_of(dir, from), entry_of(dir, to), replace);
}

bool RealSystem::exchange_at(const DirectoryHandle&, std::string_view, std::string_view) {
  errno = ENOSYS;
  return false;
}

bool RealSystem::link_at(const DirectoryHandle& from_dir, std::string_view from,
                         const DirectoryHandle& to_dir, std::string_view to) {
  if (!one_name(from) || !one_name(to)) return false;
  const std::string source = entry_of(from_dir, from);
  if (is_link(source)) {
    errno = EPERM;  // a reparse point is not given a second name
    return false;
  }
  return hard_link(source, entry_of(to_dir, to));
}

bool RealSystem::symbolic_link_at(const std::string& target, const DirectoryHandle& dir,
                                  std::string_view name) {
  if (!one_name(name)) return false;
  return make_symbolic_link(target, entry_of(dir, name));
}

std::optional<std::string> RealSystem::link_target_at(const DirectoryHandle& dir,
                                                      std::string_view name) {
  if (!one_name(name)) return std::nullopt;
  return link_target(entry_of(dir, name));
}

bool RealSystem::remove_directory_at(const DirectoryHandle& dir, std::string_view name) {
  if (!one_name(name)) return false;
  // A junction there is removed as the link it is, never what it leads to.
  return remove_directory(entry_of(dir, name));
}

bool RealSystem::remove_at(const DirectoryHandle& dir, std::string_view name) {
  if (!one_name(name)) return false;
  const std::string path = entry_of(dir, name);
  if (delete_file_named(path)) return true;
  const DWORD why = GetLastError();
  set_errno_from_windows();
  if (why == ERROR_PATH_NOT_FOUND) errno = ENOENT;
  return false;
}

bool RealSystem::sync_held(const DirectoryHandle& dir) { return sync_directory(dir.path); }

}  // namespace talven::tools
