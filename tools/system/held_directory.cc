#include "commit/held_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "commit/interrupts.h"
#include "commit/sync.h"
#include "commit/temporaries.h"

namespace talven::tools {

namespace {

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

}  // namespace

bool HeldDirectory::open(const std::string& path, const Owner& owner, Use use,
                         std::string* error) {
  path_ = path;
  owner_ = owner;
  fd_.reset();
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT || use == Use::kRead) {
      *error = failed("open the directory", path);
      return false;
    }
    if (!make_directories(path, error, owner)) return false;
  } else if (S_ISLNK(st.st_mode)) {
    *error = refused_link(path);
    return false;
  }
  fd_.reset(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd_.is_open()) {
    *error = errno == ELOOP ? refused_link(path) : failed("open the directory", path);
    return false;
  }
  // A directory an earlier run of root's made (or took) goes back to the
  // owner, who could not write in it otherwise.
  if (use == Use::kWrite) give_to_owner(fd_.get(), owner_);
  return true;
}

std::string HeldDirectory::path_of(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

HeldDirectory::Entry HeldDirectory::entry(std::string_view name) const {
  struct stat st;
  Entry found;
  if (fstatat(fd_.get(), std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return found;
  if (S_ISLNK(st.st_mode)) {
    found.kind = Entry::Kind::kLink;
  } else if (S_ISREG(st.st_mode)) {
    found.kind = Entry::Kind::kFile;
    found.size = static_cast<int64_t>(st.st_size);
  } else {
    found.kind = Entry::Kind::kOther;
  }
  return found;
}

std::vector<std::string> HeldDirectory::names() const {
  std::vector<std::string> found;
  const int copy = dup(fd_.get());
  if (copy < 0) return found;
  DIR* d = fdopendir(copy);
  if (d == nullptr) {
    close(copy);
    return found;
  }
  while (struct dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") found.push_back(name);
  }
  closedir(d);
  return found;
}

namespace {

// Opens `name` in `dir_fd` with `flags` and O_NOFOLLOW (made with mode
// 0644 less the umask, for O_CREAT); a link is refused by name, anything
// but a regular file too.
Descriptor open_regular(int dir_fd, const std::string& path, std::string_view name, int flags,
                        std::string* error) {
  Descriptor fd(openat(dir_fd, std::string(name).c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd.is_open()) {
    *error = errno == ELOOP ? refused_link(path) : failed("open", path);
    return fd;
  }
  struct stat st;
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = path + " is not a regular file";
    fd.reset();
  }
  return fd;
}

}  // namespace

Descriptor HeldDirectory::open_to_read(std::string_view name, std::string* error) const {
  return open_regular(fd_.get(), path_of(name), name, O_RDONLY, error);
}

std::optional<std::string> HeldDirectory::read_small(std::string_view name, size_t most) const {
  std::string error;
  const Descriptor fd = open_to_read(name, &error);
  if (!fd.is_open()) return std::nullopt;
  std::string text;
  char buffer[8192];
  // Each pass reads one piece, or ends at the file's end or an error.
  for (;;) {
    const ssize_t n = read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return text;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > most) return std::nullopt;
  }
}

Descriptor HeldDirectory::open_to_append(std::string_view name, std::string* error) const {
  return open_regular(fd_.get(), path_of(name), name, O_WRONLY | O_APPEND, error);
}

Descriptor HeldDirectory::create(std::string_view name, std::string* error) const {
  Descriptor fd(openat(fd_.get(), std::string(name).c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd.is_open()) {
    *error = failed("make", path_of(name));
    return fd;
  }
  give_to_owner(fd.get(), owner_);
  return fd;
}

Descriptor HeldDirectory::open_lock(std::string_view name, std::string* error) const {
  Descriptor fd = open_regular(fd_.get(), path_of(name), name, O_RDONLY | O_CREAT, error);
  if (fd.is_open()) give_to_owner(fd.get(), owner_);
  return fd;
}

bool HeldDirectory::rename(std::string_view from, std::string_view to, std::string* error) const {
  if (renameat(fd_.get(), std::string(from).c_str(), fd_.get(), std::string(to).c_str()) != 0) {
    *error = failed("rename", path_of(from)) + " (to " + path_of(to) + ")";
    return false;
  }
  return true;
}

bool HeldDirectory::remove(std::string_view name, std::string* error) const {
  if (unlinkat(fd_.get(), std::string(name).c_str(), 0) != 0 && errno != ENOENT) {
    *error = failed("remove", path_of(name));
    return false;
  }
  return true;
}

bool HeldDirectory::sync(std::string* error) const {
  if (fsync(fd_.get()) != 0) {
    *error = failed("sync the directory", path_);
    return false;
  }
  return true;
}

bool HeldDirectory::replace_file(std::string_view name, std::string_view text,
                                 std::string* error) const {
  // The temporary's name has the form of every temporary of the tool, so a
  // run killed here leaves what the next write in this directory removes.
  std::string temp;
  Descriptor fd;
  // Each pass tries a fresh name; a name that is taken (by a link too) is
  // never opened.
  for (int attempt = 0; attempt < 100 && !fd.is_open(); ++attempt) {
    // "./.NAME.tmp-PID-XXXXXX", without "./" and with the X's filled in.
    const std::string pattern = temporary_pattern(".", std::string(name));
    temp = pattern.substr(2, pattern.size() - 2 - 6) + unique_suffix();
    fd.reset(openat(fd_.get(), temp.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!fd.is_open() && errno != EEXIST) break;
  }
  if (!fd.is_open()) {
    *error = failed("write a temporary file beside", path_of(name));
    return false;
  }
  flock(fd.get(), LOCK_EX | LOCK_NB);
  const std::string temp_path = path_of(temp);
  track_temporary(temp_path, Temporary::kFile);
  give_to_owner(fd.get(), owner_);
  const auto drop = [&](const std::string& why) {
    *error = why;
    unlinkat(fd_.get(), temp.c_str(), 0);
    untrack_temporary(temp_path);
    return false;
  };
  if (!write_fully(fd.get(), text) || fsync(fd.get()) != 0) {
    return drop(failed("write", temp_path));
  }
  if (!rename(temp, name, error)) return drop(*error);
  untrack_temporary(temp_path);
  return sync(error);
}

}  // namespace talven::tools
