// The Windows system's syncs (system/real_system.h).
#include <io.h>
#include <windows.h>

#include "platform/windows_io.h"
#include "system/wide_names.h"
#include "system/real_system.h"

namespace talven::tools {

bool RealSystem::sync(int fd) { return _commit(fd) == 0; }

bool RealSystem::sync_directory(const std::string& dir) {
  // A directory's handle flushes its entries when it is opened for writing.
  const NativeHandle handle =
      open_existing_name(dir, GENERIC_READ | GENERIC_WRITE, FILE_FLAG_BACKUP_SEMANTICS);
  const bool ok = handle != kNoHandle && FlushFileBuffers(reinterpret_cast<HANDLE>(handle));
  if (!ok) set_errno_from_windows();
  close_handle(handle);
  return ok;
}

}  // namespace talven::tools
