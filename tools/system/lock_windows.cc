// The Windows system's locks (system/real_system.h).  Windows has no lock
// on a directory, so a lock is a semaphore of one that every process names
// by the file's identity (its volume's serial number and its file index)
// and its place (a hash of the path the system gives the open file): held
// by one process at a time, a second take from the same process included,
// and gone with the last process that has it open.  The place is part of
// the name because a file index is given again to the next file made once
// a file is deleted (at once, under wine), while a process may still hold
// the deleted file's lock: by its identity alone, a new file elsewhere
// would then seem locked, and its own writer's lock could not be taken.
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/windows_io.h"
#include "system/paths.h"
#include "system/wide_names.h"
#include "system/real_system.h"

namespace talven::tools {

namespace {

// Takes the semaphore of the file or directory open at `file` (which it
// closes) and gives it to `held`.
LockTaken take(NativeHandle file, intptr_t* held) {
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(reinterpret_cast<HANDLE>(file), &info);
  if (!known) set_errno_from_windows();
  // 64-bit FNV-1a over the path the system names the open file by (its
  // letters as the directory holds them, so every spelling of one name
  // gives the same); 0 where the system cannot give it.
  uint64_t place = 0;
  std::wstring path(1024, L'\0');
  DWORD length = GetFinalPathNameByHandleW(reinterpret_cast<HANDLE>(file), path.data(),
                                           static_cast<DWORD>(path.size()),
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_NT);
  if (length >= path.size()) {
    path.resize(length + 1);
    length = GetFinalPathNameByHandleW(reinterpret_cast<HANDLE>(file), path.data(),
                                       static_cast<DWORD>(path.size()),
                                       FILE_NAME_NORMALIZED | VOLUME_NAME_NT);
  }
  if (length > 0 && length < path.size()) {
    place = 0xcbf29ce484222325u;
    for (DWORD i = 0; i < length; ++i) {
      place = (place ^ static_cast<uint16_t>(path[i])) * 0x100000001b3u;
    }
  }
  close_handle(file);
  if (!known) return LockTaken::kCannotLock;
  // One name for the file in every process and session.
  wchar_t name[96];
  std::swprintf(name, sizeof name / sizeof name[0],
                L"Global\\talven-book-lock-%08lx-%08lx%08lx-%016llx", info.dwVolumeSerialNumber,
                info.nFileIndexHigh, info.nFileIndexLow, static_cast<unsigned long long>(place));
  const HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 1, name);
  if (semaphore == nullptr) {
    set_errno_from_windows();
    return LockTaken::kCannotLock;
  }
  switch (WaitForSingleObject(semaphore, 0)) {
    case WAIT_OBJECT_0:
      *held = reinterpret_cast<intptr_t>(semaphore);
      return LockTaken::kHeld;
    case WAIT_TIMEOUT:
      CloseHandle(semaphore);
      return LockTaken::kBusy;
    default:
      set_errno_from_windows();
      CloseHandle(semaphore);
      return LockTaken::kCannotLock;
  }
}

// Opens `path` for nothing but its identity (errno set when it cannot).
NativeHandle open_for_identity(const std::string& path, DWORD flags) {
  const NativeHandle file = open_existing_name(path, 0, FILE_FLAG_BACKUP_SEMANTICS | flags);
  if (file == kNoHandle) set_errno_from_windows();
  return file;
}

}  // namespace

LockTaken RealSystem::lock_directory(const std::string& dir, intptr_t* held) {
  const NativeHandle file = open_for_identity(dir, 0);
  if (file == kNoHandle) return LockTaken::kCannotOpen;
  if (handle_kind(file) != HandleKind::kDirectory) {
    close_handle(file);
    errno = ENOTDIR;
    return LockTaken::kCannotOpen;
  }
  return take(file, held);
}

LockTaken RealSystem::lock_open_file(Descriptor fd, intptr_t* held) {
  // The lock is the semaphore of the file's identity, which `take` reads
  // from a handle of its own; the file itself is closed with `fd`.
  HANDLE own = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), reinterpret_cast<HANDLE>(_get_osfhandle(fd.get())),
                       GetCurrentProcess(), &own, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    set_errno_from_windows();
    return LockTaken::kCannotLock;
  }
  return take(reinterpret_cast<NativeHandle>(own), held);
}

LockTaken RealSystem::lock_path(const std::string& path, intptr_t* held) {
  const NativeHandle file = open_for_identity(path, FILE_FLAG_OPEN_REPARSE_POINT);
  if (file == kNoHandle) return LockTaken::kCannotOpen;
  return take(file, held);
}

LockTaken RealSystem::lock_at(const DirectoryHandle& dir, std::string_view name, intptr_t* held) {
  if (!is_plain_name(name) && name != ".") {
    errno = EINVAL;
    return LockTaken::kCannotOpen;
  }
  const std::string path = name == "." ? dir.path : dir.path + "/" + std::string(name);
  const NativeHandle file = open_for_identity(path, FILE_FLAG_OPEN_REPARSE_POINT);
  if (file == kNoHandle) return LockTaken::kCannotOpen;
  FILE_ATTRIBUTE_TAG_INFO tag = {};
  if (GetFileInformationByHandleEx(reinterpret_cast<HANDLE>(file), FileAttributeTagInfo, &tag,
                                   sizeof tag) &&
      (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    close_handle(file);
    errno = ELOOP;
    return LockTaken::kCannotOpen;
  }
  return take(file, held);
}

void RealSystem::release_lock(intptr_t held) {
  ReleaseSemaphore(reinterpret_cast<HANDLE>(held), 1, nullptr);
  CloseHandle(reinterpret_cast<HANDLE>(held));
}

}  // namespace talven::tools
