#include "commit/lock.h"

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/windows_io.h"

namespace talven::tools {

namespace {

// Takes the semaphore of the file or directory open at `file` (which it
// closes) and gives it to `held`.
Lock::Taken take(NativeHandle file, const std::string& path, NativeHandle& held,
                 std::string* error) {
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(reinterpret_cast<HANDLE>(file), &info);
  if (!known) set_errno_from_system();
  close_handle(file);
  if (!known) {
    *error = "cannot lock " + path + ": " + std::strerror(errno);
    return Lock::Taken::kFailed;
  }
  // One name for the file in every process and session.
  wchar_t name[80];
  std::swprintf(name, sizeof name / sizeof name[0], L"Global\\talven-book-lock-%08lx-%08lx%08lx",
                info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow);
  const HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 1, name);
  if (semaphore == nullptr) {
    set_errno_from_system();
    *error = "cannot lock " + path + ": " + std::strerror(errno);
    return Lock::Taken::kFailed;
  }
  switch (WaitForSingleObject(semaphore, 0)) {
    case WAIT_OBJECT_0:
      held = reinterpret_cast<NativeHandle>(semaphore);
      return Lock::Taken::kHeld;
    case WAIT_TIMEOUT:
      CloseHandle(semaphore);
      return Lock::Taken::kBusy;
    default:
      set_errno_from_system();
      CloseHandle(semaphore);
      *error = "cannot lock " + path + ": " + std::strerror(errno);
      return Lock::Taken::kFailed;
  }
}

// Opens `path` for nothing but its identity; `error` says why it cannot.
NativeHandle open_for_identity(const std::string& path, DWORD flags, const char* cannot_open,
                               std::string* error) {
  const NativeHandle file = open_existing(path, 0, FILE_FLAG_BACKUP_SEMANTICS | flags);
  if (file == kNoHandle) {
    set_errno_from_system();
    *error = cannot_open + path + ": " + std::strerror(errno);
  }
  return file;
}

}  // namespace

Lock::Taken Lock::lock_directory(const std::string& dir, std::string* error) {
  release();
  const NativeHandle file = open_for_identity(dir, 0, "cannot open the directory ", error);
  if (file == kNoHandle) return Taken::kFailed;
  if (handle_kind(file) != HandleKind::kDirectory) {
    close_handle(file);
    errno = ENOTDIR;
    *error = "cannot open the directory " + dir + ": " + std::strerror(errno);
    return Taken::kFailed;
  }
  return take(file, dir, handle_, error);
}

Lock::Taken Lock::lock_open_file(Descriptor fd, const std::string& path, std::string* error) {
  release();
  if (!fd.is_open()) return Taken::kFailed;
  // The lock is the semaphore of the file's identity, which `take` reads
  // from a handle of its own; the file itself is closed with `fd`.
  HANDLE own = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(_get_osfhandle(fd.get())),
                       GetCurrentProcess(), &own, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    set_errno_from_system();
    *error = "cannot lock " + path + ": " + std::strerror(errno);
    return Taken::kFailed;
  }
  return take(reinterpret_cast<NativeHandle>(own), path, handle_, error);
}

Lock::Taken Lock::lock_existing(const std::string& path, std::string* error) {
  release();
  const NativeHandle file =
      open_for_identity(path, FILE_FLAG_OPEN_REPARSE_POINT, "cannot open ", error);
  if (file == kNoHandle) return Taken::kFailed;
  return take(file, path, handle_, error);
}

void Lock::release() {
  if (handle_ != kNoHandle) {
    ReleaseSemaphore(reinterpret_cast<HANDLE>(handle_), 1, nullptr);
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = kNoHandle;
  }
}

}  // namespace talven::tools
