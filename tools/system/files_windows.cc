// The Windows system's names, files and owners (system/real_system.h).
// Names are the tool's UTF-8, converted to UTF-16 here (wide_name,
// system/wide_names.h) and nowhere else; files are opened shared for reading, writing and deleting,
// so that one can be renamed into place while the write still has it open.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <filesystem>
#include <random>

#include "platform/windows_io.h"
#include "system/wide_names.h"
#include "system/paths.h"
#include "system/real_system.h"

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
  set_errno_from_windows();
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
  const std::wstring wide_from = wide_name(from);
  const std::wstring wide_to = wide_name(to);
  const ULONGLONG started = GetTickCount64();
  DWORD pause = 1;
  for (;;) {
    if (MoveFileExW(wide_from.c_str(), wide_to.c_str(), flags | MOVEFILE_WRITE_THROUGH)) {
      return true;
    }
    const DWORD why = GetLastError();
    if ((why != ERROR_ACCESS_DENIED && why != ERROR_SHARING_VIOLATION) ||
        GetTickCount64() - started >= kHeldNameWaitMs) {
      // Held open by another program: the file moved, or the one it
      // replaces.
      SetLastError(why);
      tell_sharing_violation(from);
      if (GetLastError() == ERROR_ACCESS_DENIED && (flags & MOVEFILE_REPLACE_EXISTING) != 0) {
        tell_sharing_violation(to);
      }
      set_errno_from_windows();
      return false;
    }
    Sleep(pause);
    pause = pause < 32 ? pause * 2 : 32;
  }
}

// True when `path` is a symbolic link or a junction (any reparse point).
bool is_link(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(wide_name(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The identity and link count of the open `handle`, into `out`.
bool identify(HANDLE handle, FileStatus* out) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return false;
  out->links = info.nNumberOfLinks;
  out->inode = {info.dwVolumeSerialNumber,
                (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  // The last write in 100-nanosecond steps since 1601, of which the C
  // library's status keeps whole seconds only: too coarse to tell a book
  // written again within the same second.  11,644,473,600 seconds lie
  // between 1601 and 1970.
  const int64_t steps = static_cast<int64_t>(
      (static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
      info.ftLastWriteTime.dwLowDateTime) - int64_t{116444736000000000};
  if (steps >= 0) {
    out->modified = steps / 10000000;
    out->modified_nanoseconds = (steps % 10000000) * 100;
  }
  return true;
}

// `st`, the C library's status, into `out` (no modes, users or groups:
// files take the access list of their directory).
void fill(const struct _stat64& st, FileStatus* out) {
  const unsigned type = st.st_mode & _S_IFMT;
  out->type = type == _S_IFREG   ? FileStatus::Type::kFile
              : type == _S_IFDIR ? FileStatus::Type::kDirectory
                                 : FileStatus::Type::kOther;
  out->size = static_cast<int64_t>(st.st_size);
  out->modified = static_cast<int64_t>(st.st_mtime);
  out->links = static_cast<uint64_t>(st.st_nlink);
}

}  // namespace

bool RealSystem::status(const std::string& path, Follow follow, FileStatus* out) {
  *out = FileStatus();
  if (follow == Follow::kNo && is_link(path)) {
    out->type = FileStatus::Type::kLink;
    const NativeHandle handle =
        open_existing_name(path, 0, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle != kNoHandle) {
      identify(reinterpret_cast<HANDLE>(handle), out);
      close_handle(handle);
    }
    return true;
  }
  // The C library's stat fails on a name with a separator after it, which
  // names the same directory: it is asked without one (as std::filesystem
  // asks), a drive's root left as it is.
  std::string asked = path;
  while (asked.size() > 1 && (asked.back() == '/' || asked.back() == '\\') &&
         asked[asked.size() - 2] != ':' && asked[asked.size() - 2] != '/' &&
         asked[asked.size() - 2] != '\\') {
    asked.pop_back();
  }
  struct _stat64 st;
  if (_wstat64(wide_name(asked).c_str(), &st) != 0) return false;
  fill(st, out);
  const NativeHandle handle = open_existing_name(path, 0, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle != kNoHandle) {
    identify(reinterpret_cast<HANDLE>(handle), out);
    close_handle(handle);
  }
  return true;
}

bool RealSystem::status_of(int fd, FileStatus* out) {
  *out = FileStatus();
  const intptr_t handle = _get_osfhandle(fd);
  if (handle == -1) {
    errno = EBADF;
    return false;
  }
  int64_t length = 0;
  switch (handle_kind(static_cast<NativeHandle>(handle), &length)) {
    case HandleKind::kFile:
      out->type = FileStatus::Type::kFile;
      out->size = length;
      break;
    case HandleKind::kDirectory: out->type = FileStatus::Type::kDirectory; break;
    case HandleKind::kOther: out->type = FileStatus::Type::kOther; break;
  }
  identify(reinterpret_cast<HANDLE>(handle), out);
  return true;
}

bool RealSystem::status_at(const DirectoryHandle& dir, std::string_view name, FileStatus* out) {
  if (!is_plain_name(name)) {
    *out = FileStatus();
    errno = EINVAL;
    return false;
  }
  return status(dir.path + "/" + std::string(name), Follow::kNo, out);
}

std::optional<std::string> RealSystem::link_target(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path target = std::filesystem::read_symlink(wide_name(path), ec);
  if (ec) {
    errno = ec.value();
    return std::nullopt;
  }
  return utf8_name(target.wstring());
}

// std::filesystem's calls by the UTF-16 name: its own conversion of a
// byte string is neither the tool's UTF-8 nor the ANSI code page.
std::optional<std::string> RealSystem::canonical(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path found = std::filesystem::canonical(wide_name(path), ec);
  if (ec) {
    errno = ec.value();
    return std::nullopt;
  }
  return utf8_name(found.wstring());
}

std::string RealSystem::absolute(const std::string& path) {
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(wide_name(path), ec);
  return ec ? path : utf8_name(full.wstring());
}

bool RealSystem::names(const std::string& dir, std::vector<std::string>* names) {
  names->clear();
  std::error_code ec;
  std::filesystem::directory_iterator it(wide_name(dir), ec);
  if (ec) {
    errno = ENOENT;
    return false;
  }
  for (const std::filesystem::directory_iterator end; !ec && it != end; it.increment(ec)) {
    names->push_back(utf8_name(it->path().filename().wstring()));
  }
  return true;
}

bool RealSystem::make_directory(const std::string& dir) {
  if (CreateDirectoryW(wide_name(dir).c_str(), nullptr)) return true;
  set_errno_from_windows();
  return false;
}

Descriptor RealSystem::make_temporary_file(std::string& pattern) {
  HANDLE file = INVALID_HANDLE_VALUE;
  const std::string name = make_from(pattern, [&](const std::string& candidate) {
    file = CreateFileW(wide_name(candidate).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                       nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file != INVALID_HANDLE_VALUE;
  });
  if (name.empty()) return Descriptor();
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY);
  if (fd < 0) {
    CloseHandle(file);
    DeleteFileW(wide_name(name).c_str());
    return Descriptor();
  }
  pattern = name;
  return Descriptor(*this, fd);
}

bool RealSystem::make_temporary_directory(std::string& pattern) {
  const std::string name = make_from(pattern, [](const std::string& candidate) {
    return CreateDirectoryW(wide_name(candidate).c_str(), nullptr) != 0;
  });
  if (name.empty()) return false;
  pattern = name;
  return true;
}

Descriptor RealSystem::create_new(const std::string& path) {
  return Descriptor(*this, _wopen(wide_name(path).c_str(),
                                  _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                                  _S_IREAD | _S_IWRITE));
}

Descriptor RealSystem::make_unnamed_file(const std::string&) {
  errno = ENOTSUP;
  return Descriptor();
}

bool RealSystem::name_unnamed_file(const Descriptor&, const std::string&) {
  errno = ENOTSUP;
  return false;
}

bool RealSystem::make_symbolic_link(const std::string& target, const std::string& path) {
  const DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  if (CreateSymbolicLinkW(wide_name(path).c_str(), wide_name(target).c_str(), flags)) {
    return true;
  }
  set_errno_from_windows();
  return false;
}

bool RealSystem::hard_link(const std::string& from, const std::string& to) {
  if (CreateHardLinkW(wide_name(to).c_str(), wide_name(from).c_str(), nullptr)) return true;
  set_errno_from_windows();
  return false;
}

bool RealSystem::name_if_free(const std::string& from, const std::string& to) {
  return move_file(from, to, 0);
}

Descriptor RealSystem::open_to_read(const std::string& path, Follow follow) {
  if (follow == Follow::kNo && is_link(path)) {
    errno = ELOOP;
    return Descriptor();
  }
  if (follow == Follow::kNo) {
    return Descriptor(*this, _wopen(wide_name(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT));
  }
  // A directory opens too (FILE_FLAG_BACKUP_SEMANTICS), as it does on
  // POSIX systems, so the caller can say that it is one.
  const NativeHandle handle = open_existing_name(path, GENERIC_READ, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == kNoHandle) {
    set_errno_from_windows();
    return Descriptor();
  }
  const int fd = _open_osfhandle(handle, _O_RDONLY | _O_BINARY);
  if (fd < 0) close_handle(handle);
  return Descriptor(*this, fd);
}

// Windows has no FIFOs in its file system: nothing there waits.
Descriptor RealSystem::open_without_waiting(const std::string& path, Follow follow) {
  return open_to_read(path, follow);
}

bool RealSystem::rename(const std::string& from, const std::string& to, Replace replace) {
  return move_file(from, to, replace == Replace::kYes ? MOVEFILE_REPLACE_EXISTING : 0);
}

bool RealSystem::exchange(const std::string&, const std::string&) {
  errno = ENOSYS;
  return false;
}

bool RealSystem::remove_file(const std::string& path) {
  if (delete_file_named(path)) return true;
  set_errno_from_windows();
  return false;
}

bool RealSystem::remove_directory(const std::string& path) {
  if (RemoveDirectoryW(wide_name(path).c_str())) return true;
  set_errno_from_windows();
  return false;
}

int64_t RealSystem::read(int fd, char* buffer, size_t count) {
  const unsigned most = count > 0x7fffffffu ? 0x7fffffffu : static_cast<unsigned>(count);
  return _read(fd, buffer, most);
}

int64_t RealSystem::read_at(int fd, uint64_t offset, char* buffer, size_t count) {
  const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  const DWORD wanted = count > MAXDWORD ? MAXDWORD : static_cast<DWORD>(count);
  if (!ReadFile(file, buffer, wanted, &got, &at)) {
    if (GetLastError() == ERROR_HANDLE_EOF) return 0;
    set_errno_from_windows();
    return -1;
  }
  return got;
}

int64_t RealSystem::write(int fd, const char* bytes, size_t count) {
  const unsigned most = count > 0x7fffffffu ? 0x7fffffffu : static_cast<unsigned>(count);
  return _write(fd, bytes, most);
}

void RealSystem::close(int fd) { _close(fd); }

uint32_t RealSystem::user() { return 0; }

uint32_t RealSystem::group() { return 0; }

bool RealSystem::is_root() { return false; }

bool RealSystem::give(int, int64_t, int64_t) { return true; }

void RealSystem::set_mode(int, uint32_t) {}

void RealSystem::set_mode_at_path(const std::string&, uint32_t) {}

bool RealSystem::give_group_at_path(const std::string&, uint32_t) { return true; }

uint32_t RealSystem::creation_mask() { return 0; }

int64_t RealSystem::process_id() { return static_cast<int64_t>(GetCurrentProcessId()); }

void RealSystem::kill_this_process() {
  TerminateProcess(GetCurrentProcess(), 137);
  for (;;) Sleep(INFINITE);
}

// As the C library's isatty has always been asked here: a character
// device answers 1 only where the library says exactly that.
bool RealSystem::is_terminal(int stream) { return _isatty(stream) == 1; }

}  // namespace talven::tools
