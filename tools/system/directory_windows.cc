#include "commit/held_directory.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#include "commit/interrupts.h"
#include "commit/lock.h"
#include "commit/sync.h"
#include "commit/temporaries.h"
#include "platform/windows_io.h"

// Windows: the directory is held open (shared, as every handle of the
// tool), and each name in it is opened by the directory's path and the
// name, never through a symbolic link or junction: a link found there is
// refused by name.  Files take the directory's access list, so nothing is
// given to an owner.

namespace talven::tools {

namespace {

namespace fs = std::filesystem;

std::string failed(const std::string& what, const std::string& path) {
  return "cannot " + what + " " + path + ": " + std::strerror(errno);
}

// The six characters that make a temporary's name unique.
std::string unique_suffix() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::string suffix;
  for (int i = 0; i < 6; ++i) suffix += kLetters[random() % (sizeof kLetters - 1)];
  return suffix;
}

// True when `path` is a symbolic link or a junction (any reparse point).
bool is_link(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(wide_path(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Opens `path` with `flags` (made with _S_IREAD | _S_IWRITE for _O_CREAT);
// a link is refused by name, anything but a regular file too.
Descriptor open_regular(const std::string& path, int flags, std::string* error) {
  if (is_link(path)) {
    *error = refused_link(path);
    return Descriptor();
  }
  Descriptor fd(_wopen(wide_path(path).c_str(), flags | _O_BINARY | _O_NOINHERIT,
                       _S_IREAD | _S_IWRITE));
  if (!fd.is_open()) {
    *error = failed("open", path);
    return fd;
  }
  struct _stat64 st;
  if (_fstat64(fd.get(), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
    *error = path + " is not a regular file";
    fd.reset();
  }
  return fd;
}

}  // namespace

bool HeldDirectory::open(const std::string& path, const Owner& owner, Use use,
                         std::string* error) {
  path_ = path;
  owner_ = owner;
  fd_.reset();
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (status.type() == fs::file_type::not_found) {
    if (use == Use::kRead) {
      errno = ENOENT;
      *error = failed("open the directory", path);
      return false;
    }
    if (!make_directories(path, error, owner)) return false;
  } else if (is_link(path)) {
    *error = refused_link(path);
    return false;
  }
  fd_.reset(open_for_reading(path));
  if (!fd_.is_open()) {
    *error = failed("open the directory", path);
    return false;
  }
  if (!fs::is_directory(path, ec)) {
    fd_.reset();
    errno = ENOTDIR;
    *error = failed("open the directory", path);
    return false;
  }
  return true;
}

std::string HeldDirectory::path_of(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

HeldDirectory::Entry HeldDirectory::entry(std::string_view name) const {
  Entry found;
  const std::string path = path_of(name);
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (ec || status.type() == fs::file_type::not_found) return found;
  if (is_link(path)) {
    found.kind = Entry::Kind::kLink;
  } else if (status.type() == fs::file_type::regular) {
    found.kind = Entry::Kind::kFile;
    found.size = static_cast<int64_t>(fs::file_size(path, ec));
  } else {
    found.kind = Entry::Kind::kOther;
  }
  return found;
}

std::vector<std::string> HeldDirectory::names() const {
  std::vector<std::string> found;
  std::error_code ec;
  for (fs::directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec)) {
    found.push_back(narrow_path(it->path().filename().wstring()));
  }
  return found;
}

Descriptor HeldDirectory::open_to_read(std::string_view name, std::string* error) const {
  return open_regular(path_of(name), _O_RDONLY, error);
}

std::optional<std::string> HeldDirectory::read_small(std::string_view name, size_t most) const {
  std::string error;
  const Descriptor fd = open_to_read(name, &error);
  if (!fd.is_open()) return std::nullopt;
  std::string text;
  char buffer[8192];
  // Each pass reads one piece, or ends at the file's end or an error.
  for (;;) {
    const int n = _read(fd.get(), buffer, sizeof buffer);
    if (n < 0) return std::nullopt;
    if (n == 0) return text;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > most) return std::nullopt;
  }
}

Descriptor HeldDirectory::open_to_append(std::string_view name, std::string* error) const {
  return open_regular(path_of(name), _O_WRONLY | _O_APPEND, error);
}

Descriptor HeldDirectory::create(std::string_view name, std::string* error) const {
  const std::string path = path_of(name);
  Descriptor fd(_wopen(wide_path(path).c_str(),
                       _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                       _S_IREAD | _S_IWRITE));
  if (!fd.is_open()) *error = failed("make", path);
  return fd;
}

Descriptor HeldDirectory::open_lock(std::string_view name, std::string* error) const {
  return open_regular(path_of(name), _O_RDONLY | _O_CREAT, error);
}

bool HeldDirectory::rename(std::string_view from, std::string_view to, std::string* error) const {
  if (!MoveFileExW(wide_path(path_of(from)).c_str(), wide_path(path_of(to)).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    set_errno_from_system();
    *error = failed("rename", path_of(from)) + " (to " + path_of(to) + ")";
    return false;
  }
  return true;
}

bool HeldDirectory::remove(std::string_view name, std::string* error) const {
  const std::string path = path_of(name);
  if (!DeleteFileW(wide_path(path).c_str())) {
    const DWORD why = GetLastError();
    if (why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND) return true;
    set_errno_from_system();
    *error = failed("remove", path);
    return false;
  }
  return true;
}

bool HeldDirectory::sync(std::string* error) const { return sync_directory(path_, error); }

bool HeldDirectory::replace_file(std::string_view name, std::string_view text,
                                 std::string* error) const {
  // The temporary's name has the form of every temporary of the tool, so a
  // run killed here leaves what the next write in this directory removes.
  std::string temp;
  Descriptor fd;
  // Each pass tries a fresh name; a name that is taken is never opened.
  for (int attempt = 0; attempt < 100 && !fd.is_open(); ++attempt) {
    // "./.NAME.tmp-PID-XXXXXX", without "./" and with the X's filled in.
    const std::string pattern = temporary_pattern(".", std::string(name));
    temp = pattern.substr(2, pattern.size() - 2 - 6) + unique_suffix();
    fd.reset(_wopen(wide_path(path_of(temp)).c_str(),
                    _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE));
    if (!fd.is_open() && errno != EEXIST) break;
  }
  if (!fd.is_open()) {
    *error = failed("write a temporary file beside", path_of(name));
    return false;
  }
  const std::string temp_path = path_of(temp);
  // Held until it is renamed or removed, so that no other write takes it
  // for the leftover of a killed one.
  Lock held;
  std::string unused;
  held.lock_existing(temp_path, &unused);
  track_temporary(temp_path, Temporary::kFile);
  const auto drop = [&](const std::string& why) {
    *error = why;
    fd.reset();
    DeleteFileW(wide_path(temp_path).c_str());
    untrack_temporary(temp_path);
    return false;
  };
  if (!write_fully(fd.get(), text) || !sync_descriptor(fd.get())) {
    return drop(failed("write", temp_path));
  }
  fd.reset();  // Windows renames no file that is open without sharing
  if (!rename(temp, name, error)) return drop(*error);
  untrack_temporary(temp_path);
  return sync(error);
}

}  // namespace talven::tools
