#include "platform/file.h"

#include <windows.h>
#include <winternl.h>

#include <string>

#include "base/ascii.h"
#include "platform/path.h"
#include "platform/windows_io.h"

namespace talven {

// Every file and directory is opened shared for reading, writing and
// deleting (windows_io.h), so that the book tools may write, rename,
// replace or delete it while a run has it open, as on POSIX systems; an
// open handle goes on reading the file it opened.

namespace {

// Takes an open handle (or kNoHandle): the FileHandle of a regular file (a
// file on a disk, not a directory, a device or a pipe), or a closed one
// (the handle closed) for anything else.
FileHandle regular_file(NativeHandle handle) {
  int64_t length = -1;
  if (handle == kNoHandle || handle_kind(handle, &length) != HandleKind::kFile) {
    close_handle(handle);
    return FileHandle();
  }
  return FileHandle(handle, length);
}

// Where the name in a path begins: after its last '\' or '/', or after a
// leading drive ("D:NAME") when it has neither.
size_t name_start(std::string_view path) {
  const size_t separator = path.find_last_of("\\/");
  if (separator != std::string_view::npos) return separator + 1;
  if (path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':') return 2;
  return 0;
}

}  // namespace

void FileHandle::close() {
  close_handle(handle_);
  handle_ = kNoHandle;
  size_ = -1;
}

void DirHandle::close() {
  close_handle(handle_);
  handle_ = kNoHandle;
}

FileHandle open_read_only(std::string_view dos_path) {
  const std::string host = host_form(dos_path);
  if (host.empty()) return FileHandle();
  // A directory does not open without FILE_FLAG_BACKUP_SEMANTICS.
  return regular_file(open_existing(host, GENERIC_READ, FILE_ATTRIBUTE_NORMAL));
}

DirHandle open_directory_of(std::string_view dos_path) {
  DirHandle dir;
  const std::string host = host_form(dos_path);
  const size_t start = name_start(host);
  if (start == host.size()) return dir;
  // No access is asked for: the handle serves only as the root of the
  // opens below, so a directory that may be searched but not listed opens
  // too.
  const NativeHandle handle = open_existing(
      start == 0 ? "." : host.substr(0, start), 0, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle != kNoHandle && handle_kind(handle) != HandleKind::kDirectory) {
    close_handle(handle);
    return dir;
  }
  dir.handle_ = handle;
  return dir;
}

FileHandle open_read_only_in(const DirHandle& dir, std::string_view dos_path) {
  if (!dir.is_open()) return FileHandle();
  const std::string host = host_form(dos_path);
  const std::string_view name = std::string_view(host).substr(name_start(host));
  if (name.empty()) return FileHandle();
  return regular_file(open_relative(dir.native(), wide_path(name), GENERIC_READ,
                                    FILE_NON_DIRECTORY_FILE));
}

int64_t read_at(const FileHandle& file, int64_t position, void* buffer,
                size_t count) {
  if (!file.is_open() || position < 0) return -1;
  // A read at a position; on a file on a disk a short read means the end
  // of the file, so one ReadFile is the whole read.  One call takes at most
  // 4 GiB - 1 bytes, far more than any read of the program asks for.
  const DWORD wanted = count > MAXDWORD ? MAXDWORD : static_cast<DWORD>(count);
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(position);
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(position) >> 32);
  DWORD got = 0;
  if (ReadFile(reinterpret_cast<HANDLE>(file.native()), buffer, wanted, &got, &at)) {
    return static_cast<int64_t>(got);
  }
  return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
}

}  // namespace talven
