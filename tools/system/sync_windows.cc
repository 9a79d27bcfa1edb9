// The Windows system's syncs (system/real_system.h).
#include <io.h>
#include <windows.h>

#include "platform/windows_io.h"
#include "system/wide_names.h"
#include "system/real_system.h"

namespace talven::tools {

bool RealSystem::sync(int fd) { return _commit(fd) == 0; }

// A directory's entries are flushed through a handle open for writing.
// Where that handle cannot be had or the flush cannot be done, nothing is
// lost that the flush would have kept: every rename of the tool is made
// with MOVEFILE_WRITE_THROUGH, which returns only once the move is on the
// disk, and every file's data is synced before its rename.  So the
// directory sync fails only when the directory is not there or the disk
// reports an error:
//  - another program holds the directory open without letting it be
//    written (a sharing violation: wine opens a process's current
//    directory so, and some Windows programs do too), or the user may
//    change the directory's entries but not open it for writing: the
//    directory is left to the renames' write-through;
//  - the file system cannot flush a directory (FAT and network drives
//    answer that the call is not theirs): the same.
bool RealSystem::sync_directory(const std::string& dir) {
  const NativeHandle handle =
      open_existing_name(dir, GENERIC_READ | GENERIC_WRITE, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == kNoHandle) {
    const DWORD code = GetLastError();
    if (code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED) {
      // Left to the renames' write-through, where it is a directory.
      const DWORD attributes = GetFileAttributesW(wide_name(dir).c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return true;
      }
    }
    SetLastError(code);
    set_errno_from_windows();
    return false;
  }
  const bool flushed = FlushFileBuffers(reinterpret_cast<HANDLE>(handle));
  const DWORD code = flushed ? ERROR_SUCCESS : GetLastError();
  close_handle(handle);
  if (flushed || code == ERROR_INVALID_FUNCTION || code == ERROR_NOT_SUPPORTED ||
      code == ERROR_INVALID_PARAMETER) {
    return true;
  }
  SetLastError(code);
  set_errno_from_windows();
  return false;
}

}  // namespace talven::tools
