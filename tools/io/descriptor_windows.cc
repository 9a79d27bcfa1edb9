#include "io/descriptor.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/windows_io.h"

namespace talven::tools {

int open_for_reading(const std::string& path) {
  // A directory opens too (FILE_FLAG_BACKUP_SEMANTICS), as it does on
  // POSIX systems, so the caller can say that it is one.
  const NativeHandle handle =
      open_existing(path, GENERIC_READ, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == kNoHandle) {
    set_errno_from_system();
    return -1;
  }
  const int fd = _open_osfhandle(handle, _O_RDONLY | _O_BINARY);
  if (fd < 0) close_handle(handle);
  return fd;
}

}  // namespace talven::tools
