#include "platform/windows_io.h"

#include <windows.h>
#include <winternl.h>

#include <cerrno>

namespace talven {

namespace {

constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The code page of the byte-string file functions (CreateFileA and the
// rest): the ANSI one, or the OEM one after SetFileApisToOEM.
UINT file_code_page() { return AreFileApisANSI() ? CP_ACP : CP_OEMCP; }

}  // namespace

std::wstring wide_path(std::string_view bytes) {
  if (bytes.empty()) return std::wstring();
  const int length = static_cast<int>(bytes.size());
  const int wide_length = MultiByteToWideChar(file_code_page(), 0, bytes.data(),
                                              length, nullptr, 0);
  if (wide_length <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(wide_length), L'\0');
  MultiByteToWideChar(file_code_page(), 0, bytes.data(), length, wide.data(),
                      wide_length);
  return wide;
}

std::string narrow_path(std::wstring_view wide) {
  if (wide.empty()) return std::string();
  const int length = static_cast<int>(wide.size());
  const int narrow_length = WideCharToMultiByte(
      file_code_page(), 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (narrow_length <= 0) return std::string();
  std::string bytes(static_cast<size_t>(narrow_length), '\0');
  WideCharToMultiByte(file_code_page(), 0, wide.data(), length, bytes.data(),
                      narrow_length, nullptr, nullptr);
  return bytes;
}

NativeHandle open_existing(std::string_view path, uint32_t access,
                           uint32_t flags) {
  const HANDLE handle = CreateFileW(wide_path(path).c_str(), access, kShareAll,
                                    nullptr, OPEN_EXISTING, flags, nullptr);
  return handle == INVALID_HANDLE_VALUE ? kNoHandle
                                        : reinterpret_cast<NativeHandle>(handle);
}

void set_errno_from_system() {
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      errno = ENOENT;
      break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      errno = EEXIST;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      errno = EACCES;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      errno = ENOSPC;
      break;
    case ERROR_DIR_NOT_EMPTY:
      errno = ENOTEMPTY;
      break;
    default:
      errno = EIO;
      break;
  }
}

void close_handle(NativeHandle handle) {
  if (handle != kNoHandle) CloseHandle(reinterpret_cast<HANDLE>(handle));
}

HandleKind handle_kind(NativeHandle handle, int64_t* length) {
  const HANDLE h = reinterpret_cast<HANDLE>(handle);
  BY_HANDLE_FILE_INFORMATION info;
  if (handle == kNoHandle || GetFileType(h) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(h, &info)) {
    return HandleKind::kOther;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return HandleKind::kDirectory;
  }
  if (length != nullptr) {
    *length = static_cast<int64_t>((uint64_t{info.nFileSizeHigh} << 32) |
                                   info.nFileSizeLow);
  }
  return HandleKind::kFile;
}

NativeHandle open_relative(NativeHandle dir, std::wstring_view name,
                           uint32_t access, uint32_t options) {
  if (dir == kNoHandle || name.size() > 32767) return kNoHandle;
  UNICODE_STRING object_name;
  object_name.Buffer = const_cast<PWSTR>(name.data());
  object_name.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  object_name.MaximumLength = object_name.Length;
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &object_name, OBJ_CASE_INSENSITIVE,
                             reinterpret_cast<HANDLE>(dir), nullptr);
  IO_STATUS_BLOCK io;
  HANDLE handle = INVALID_HANDLE_VALUE;
  // Synchronous, so that ReadFile and the other calls wait for the result
  // as they do on a handle from CreateFileW.
  const NTSTATUS status = NtCreateFile(
      &handle, access | SYNCHRONIZE, &attributes, &io, nullptr,
      FILE_ATTRIBUTE_NORMAL, kShareAll, FILE_OPEN, options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  if (!NT_SUCCESS(status)) return kNoHandle;
  return reinterpret_cast<NativeHandle>(handle);
}

std::wstring quoted_argument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, L'\\');
  return out + L"\"";
}

}  // namespace talven
