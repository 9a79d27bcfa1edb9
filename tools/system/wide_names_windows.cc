// UTF-8 and UTF-16 names (system/wide_names.h).
#include "system/wide_names.h"

#include <windows.h>

#include <cerrno>

#include "platform/windows_io.h"
#include "system/system.h"

namespace talven::tools {

std::wstring wide_name(std::string_view name) {
  if (name.empty()) return std::wstring();
  const int length = static_cast<int>(name.size());
  // The first call only measures and the second fills. The length is passed explicitly, so no
  // terminating zero is counted: the two bytes of "é" give a length of 1. Empty input returned
  // earlier because the call fails on a length of zero.
  const int wide_length = MultiByteToWideChar(CP_UTF8, 0, name.data(), length, nullptr, 0);
  if (wide_length <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(wide_length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, name.data(), length, wide.data(), wide_length);
  return wide;
}

std::string utf8_name(std::wstring_view wide) {
  if (wide.empty()) return std::string();
  const int length = static_cast<int>(wide.size());
  // For CP_UTF8 the last two arguments must be null, or the call fails.
  const int narrow_length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (narrow_length <= 0) return std::string();
  std::string name(static_cast<size_t>(narrow_length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, name.data(), narrow_length, nullptr,
                      nullptr);
  return name;
}

NativeHandle open_existing_name(std::string_view name, uint32_t access, uint32_t flags) {
  const HANDLE handle =
      CreateFileW(wide_name(name).c_str(), access,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                  OPEN_EXISTING, flags, nullptr);
  return handle == INVALID_HANDLE_VALUE ? kNoHandle : reinterpret_cast<NativeHandle>(handle);
}

void tell_sharing_violation(std::string_view name) {
  if (GetLastError() != ERROR_ACCESS_DENIED) return;
  // Asks for DELETE access alone and shares everything, so a sharing violation here comes from
  // another program's handle. The flags let it open a directory, and a link itself instead of its
  // target.
  const HANDLE probe =
      CreateFileW(wide_name(name).c_str(), DELETE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  // Read before CloseHandle, which may change the last error.
  const DWORD why = GetLastError();
  if (probe != INVALID_HANDLE_VALUE) CloseHandle(probe);
  SetLastError(probe == INVALID_HANDLE_VALUE && why == ERROR_SHARING_VIOLATION
                   ? ERROR_SHARING_VIOLATION
                   : ERROR_ACCESS_DENIED);
}

bool delete_file_named(const std::string& name) {
  const std::wstring wide = wide_name(name);
  if (DeleteFileW(wide.c_str())) return true;
  tell_sharing_violation(name);
  // A file in use leaves here with its attributes untouched; clearing read-only would not help it.
  if (GetLastError() != ERROR_ACCESS_DENIED) return false;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  // Only a read-only file gets a second try: attributes 0x21 become 0x20. DeleteFileW refuses a
  // directory whatever its attributes.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0 ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
      !SetFileAttributesW(wide.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY})) {
    // The attribute calls may have replaced the last error, so the delete's own is put back.
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (DeleteFileW(wide.c_str())) return true;
  // Kept across the restoring of the attributes, which can overwrite it; the caller sees why the
  // second delete failed.
  const DWORD why = GetLastError();
  SetFileAttributesW(wide.c_str(), attributes);
  SetLastError(why);
  return false;
}

void set_errno_from_windows() {
  const DWORD why = GetLastError();
  if (why == ERROR_SHARING_VIOLATION || why == ERROR_LOCK_VIOLATION) {
    errno = kErrorInUse;
    return;
  }
  set_errno_from_system();
}

}  // namespace talven::tools
