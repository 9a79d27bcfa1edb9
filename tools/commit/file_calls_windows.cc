#include "commit/file_calls.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <random>

#include "platform/windows_io.h"

namespace talven::tools {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// `pattern` with its last six characters ("XXXXXX") drawn anew.
std::string drawn(const std::string& pattern, std::mt19937_64& random) {
  static const char kCharacters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string name = pattern;
  for (size_t i = name.size() >= 6 ? name.size() - 6 : 0; i < name.size(); ++i) {
    name[i] = kCharacters[random() % 62];
  }
  return name;
}

// Tries names from `pattern` with `make` (true when it made one) until one
// is not taken.  Returns the name made, or "" with errno set.
template <typename Make>
std::string make_from(const std::string& pattern, Make make) {
  if (pattern.size() < 6 || pattern.compare(pattern.size() - 6, 6, "XXXXXX") != 0) {
    errno = EINVAL;
    return std::string();
  }
  std::random_device seed;
  std::mt19937_64 random(seed() ^ GetCurrentProcessId());
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = drawn(pattern, random);
    if (make(name)) return name;
    const DWORD why = GetLastError();
    if (why != ERROR_FILE_EXISTS && why != ERROR_ALREADY_EXISTS) break;
  }
  set_errno_from_system();
  return std::string();
}

// How long a rename waits for the lookups that hold its names.
constexpr DWORD kHeldNameWaitMs = 5000;

// A name that a lookup has open cannot be replaced, nor a directory with a
// file open in it renamed, until the lookup lets go (Windows refuses it
// with access denied or a sharing violation, even where every handle
// shares deleting); a lookup holds its files for a moment only, so the
// rename is tried again for up to kHeldNameWaitMs before it fails.
bool move_file(const std::string& from, const std::string& to, DWORD flags) {
  const std::wstring wide_from = wide_path(from);
  const std::wstring wide_to = wide_path(to);
  const ULONGLONG started = GetTickCount64();
  DWORD pause = 1;
  for (;;) {
    if (MoveFileExW(wide_from.c_str(), wide_to.c_str(), flags | MOVEFILE_WRITE_THROUGH)) {
      return true;
    }
    const DWORD why = GetLastError();
    if ((why != ERROR_ACCESS_DENIED && why != ERROR_SHARING_VIOLATION) ||
        GetTickCount64() - started >= kHeldNameWaitMs) {
      SetLastError(why);
      set_errno_from_system();
      return false;
    }
    Sleep(pause);
    pause = pause < 32 ? pause * 2 : 32;
  }
}

}  // namespace

int make_temporary_file(std::string& pattern) {
  HANDLE file = INVALID_HANDLE_VALUE;
  const std::string name = make_from(pattern, [&](const std::string& candidate) {
    file = CreateFileW(wide_path(candidate).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                       nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file != INVALID_HANDLE_VALUE;
  });
  if (name.empty()) return -1;
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY);
  if (fd < 0) {
    CloseHandle(file);
    DeleteFileW(wide_path(name).c_str());
    return -1;
  }
  pattern = name;
  return fd;
}

bool make_temporary_directory(std::string& pattern) {
  const std::string name = make_from(pattern, [](const std::string& candidate) {
    return CreateDirectoryW(wide_path(candidate).c_str(), nullptr) != 0;
  });
  if (name.empty()) return false;
  pattern = name;
  return true;
}

void take_mode_and_group(const std::string&, const std::string&, unsigned) {}

void take_mode_group_and_owner(int, const std::string&, unsigned, const Owner&) {}

bool rename_replacing(const std::string& from, const std::string& to) {
  return move_file(from, to, MOVEFILE_REPLACE_EXISTING);
}

bool rename_if_free(const std::string& from, const std::string& to) {
  return move_file(from, to, 0);
}

bool exchange_directories(const std::string&, const std::string&) {
  errno = ENOSYS;
  return false;
}

bool hard_link(const std::string& from, const std::string& to) {
  if (CreateHardLinkW(wide_path(to).c_str(), wide_path(from).c_str(), nullptr)) return true;
  set_errno_from_system();
  return false;
}

int make_unnamed_file(const std::string&) {
  errno = ENOTSUP;
  return -1;
}

bool name_unnamed_file(int, const std::string&) {
  errno = ENOTSUP;
  return false;
}

bool name_if_free(const std::string& from, const std::string& to) {
  return move_file(from, to, 0);
}

bool make_symbolic_link(const std::string& target, const std::string& path) {
  const DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  if (CreateSymbolicLinkW(wide_path(path).c_str(), wide_path(target).c_str(), flags)) {
    return true;
  }
  set_errno_from_system();
  return false;
}

void kill_this_process() {
  TerminateProcess(GetCurrentProcess(), 137);
  for (;;) Sleep(INFINITE);
}

bool identity_of(const std::string& path, uint64_t& device, uint64_t& inode) {
  const NativeHandle file =
      open_existing(path, 0, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
  if (file == kNoHandle) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(reinterpret_cast<HANDLE>(file), &info);
  close_handle(file);
  if (!known) return false;
  device = info.dwVolumeSerialNumber;
  inode = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

int create_file_anew(const std::string& path) {
  return _wopen(wide_path(path).c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                _S_IREAD | _S_IWRITE);
}

int open_file_to_read(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(wide_path(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    errno = ELOOP;
    return -1;
  }
  return _wopen(wide_path(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

}  // namespace talven::tools
