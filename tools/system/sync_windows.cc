#include "commit/sync.h"

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "platform/windows_io.h"

namespace talven::tools {

bool sync_directory(const std::string& dir, std::string* error) {
  // A directory's handle flushes its entries when it is opened for writing.
  const NativeHandle handle =
      open_existing(dir, GENERIC_READ | GENERIC_WRITE, FILE_FLAG_BACKUP_SEMANTICS);
  const bool ok = handle != kNoHandle && FlushFileBuffers(reinterpret_cast<HANDLE>(handle));
  if (!ok) {
    set_errno_from_system();
    *error = "cannot sync the directory " + dir + ": " + std::strerror(errno);
  }
  close_handle(handle);
  return ok;
}

bool sync_descriptor(int fd) { return _commit(fd) == 0; }

bool make_directory(const std::string& dir) {
  if (CreateDirectoryW(wide_path(dir).c_str(), nullptr)) return true;
  set_errno_from_system();
  return false;
}

}  // namespace talven::tools
