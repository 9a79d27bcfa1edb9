// The POSIX system's names, files and owners (system/real_system.h).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "system/paths.h"
#include "system/real_system.h"

namespace talven::tools {

namespace {

void fill(const struct stat& st, FileStatus* out) {
  if (S_ISREG(st.st_mode)) {
    out->type = FileStatus::Type::kFile;
  } else if (S_ISDIR(st.st_mode)) {
    out->type = FileStatus::Type::kDirectory;
  } else if (S_ISLNK(st.st_mode)) {
    out->type = FileStatus::Type::kLink;
  } else {
    out->type = FileStatus::Type::kOther;
  }
  out->size = static_cast<int64_t>(st.st_size);
  // The file type bits go and the permission, set-id and sticky bits stay: 0100644 becomes 0644.
  out->mode = static_cast<uint32_t>(st.st_mode & 07777);
  out->user = static_cast<uint32_t>(st.st_uid);
  out->group = static_cast<uint32_t>(st.st_gid);
  out->links = static_cast<uint64_t>(st.st_nlink);
  // An inode number is unique within its device alone, so the pair identifies a file.
  out->inode = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  out->modified = static_cast<int64_t>(st.st_mtim.tv_sec);
  out->modified_nanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
}

// `path` with a NUL after it, for the calls that change the name they get.
std::vector<char> writable(const std::string& path) {
  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');
  return name;
}

}  // namespace

// `out` is reset first, so a failed call leaves a default status rather than an earlier one.
bool RealSystem::status(const std::string& path, Follow follow, FileStatus* out) {
  *out = FileStatus();
  struct stat st;
  // lstat describes a link itself, so kLink can come out here with Follow::kNo; stat reports what
  // the link leads to.
  const int got = follow == Follow::kYes ? ::stat(path.c_str(), &st) : lstat(path.c_str(), &st);
  if (got != 0) return false;
  fill(st, out);
  return true;
}

bool RealSystem::status_of(int fd, FileStatus* out) {
  *out = FileStatus();
  struct stat st;
  if (fstat(fd, &st) != 0) return false;
  fill(st, out);
  return true;
}

bool RealSystem::status_at(const DirectoryHandle& dir, std::string_view name, FileStatus* out) {
  *out = FileStatus();
  if (!is_plain_name(name)) {
    errno = EINVAL;
    return false;
  }
  struct stat st;
  if (fstatat(dir.fd.get(), std::string(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return false;
  }
  fill(st, out);
  return true;
}

std::optional<std::string> RealSystem::link_target(const std::string& path) {
  std::vector<char> buffer(PATH_MAX + 1);
  const ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
  if (n < 0) return std::nullopt;
  // A target cut short by readlink fills the buffer exactly, with no error from the call, hence
  // the check against its size.
  if (static_cast<size_t>(n) >= buffer.size()) {
    errno = ENAMETOOLONG;
    return std::nullopt;
  }
  return std::string(buffer.data(), static_cast<size_t>(n));
}

std::optional<std::string> RealSystem::canonical(const std::string& path) {
  return canonical_path(path);
}

std::string RealSystem::absolute(const std::string& path) { return absolute_path(path); }

bool RealSystem::names(const std::string& dir, std::vector<std::string>* names) {
  names->clear();
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return false;
  while (struct dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names->push_back(name);
  }
  closedir(d);
  return true;
}

bool RealSystem::make_directory(const std::string& dir) { return mkdir(dir.c_str(), 0777) == 0; }

Descriptor RealSystem::make_temporary_file(std::string& pattern) {
  std::vector<char> name = writable(pattern);
  // mkostemp wants the pattern to end in XXXXXX and fills those in; the file is made with mode
  // 0600.
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) pattern = name.data();
  return Descriptor(*this, fd);
}

bool RealSystem::make_temporary_directory(std::string& pattern) {
  std::vector<char> name = writable(pattern);
  if (mkdtemp(name.data()) == nullptr) return false;
  pattern = name.data();
  return true;
}

Descriptor RealSystem::create_new(const std::string& path) {
  // O_EXCL fails with EEXIST on a taken name, a dangling link included, so the file opened is one
  // this call made.
  return Descriptor(*this, open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                0644));
}

Descriptor RealSystem::make_unnamed_file(const std::string& dir) {
  // The file has no name and is gone when its last descriptor closes, unless name_unnamed_file
  // links it first. O_TMPFILE needs a file system that supports it. O_EXCL must stay out: with
  // O_TMPFILE it forbids that later link.
  return Descriptor(*this, open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644));
}

bool RealSystem::name_unnamed_file(const Descriptor& fd, const std::string& path) {
  const std::string through_proc = "/proc/self/fd/" + std::to_string(fd.get());
  // The entry in /proc/self/fd is a link to the open file: AT_SYMLINK_FOLLOW makes linkat name the
  // file and not the entry. It needs /proc mounted, a `path` on the same file system, and that
  // name not yet taken.
  return linkat(AT_FDCWD, through_proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool RealSystem::make_symbolic_link(const std::string& target, const std::string& path) {
  return symlink(target.c_str(), path.c_str()) == 0;
}

bool RealSystem::hard_link(const std::string& from, const std::string& to) {
  return link(from.c_str(), to.c_str()) == 0;
}

bool RealSystem::name_if_free(const std::string& from, const std::string& to) {
  // linkat refuses a taken `to` with EEXIST. `from` stays, so afterwards the file has two names
  // until `from` is removed.
  return linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) == 0;
}

Descriptor RealSystem::open_to_read(const std::string& path, Follow follow) {
  const int flags = O_RDONLY | O_CLOEXEC | (follow == Follow::kNo ? O_NOFOLLOW : 0);
  return Descriptor(*this, open(path.c_str(), flags));
}

Descriptor RealSystem::open_without_waiting(const std::string& path, Follow follow) {
  const int flags =
      O_RDONLY | O_CLOEXEC | O_NONBLOCK | (follow == Follow::kNo ? O_NOFOLLOW : 0);
  const int fd = open(path.c_str(), flags);
  // O_NONBLOCK was for the open alone, where a FIFO without a writer would wait; later reads block
  // as usual.
  if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return Descriptor(*this, fd);
}

bool RealSystem::rename(const std::string& from, const std::string& to, Replace replace) {
  // rename replaces an existing `to` in one step: others see the old file or the new one, not a
  // gap.
  if (replace == Replace::kYes) return std::rename(from.c_str(), to.c_str()) == 0;
  return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

bool RealSystem::exchange(const std::string& a, const std::string& b) {
  return renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

bool RealSystem::remove_file(const std::string& path) { return unlink(path.c_str()) == 0; }

bool RealSystem::remove_directory(const std::string& path) { return rmdir(path.c_str()) == 0; }

namespace {

// An interrupted call is made again, but not for ever: a call that keeps
// being interrupted fails with EINTR.
constexpr int kMostInterrupts = 100;

}  // namespace

int64_t RealSystem::read(int fd, char* buffer, size_t count) {
  for (int interrupted = 0;; ++interrupted) {
    const ssize_t got = ::read(fd, buffer, count);
    // The count starts at 0, so a call interrupted every time is made 101 times before its -1 goes
    // back with errno EINTR. A result below `count` is returned as it is.
    if (got >= 0 || errno != EINTR || interrupted == kMostInterrupts) return got;
  }
}

int64_t RealSystem::read_at(int fd, uint64_t offset, char* buffer, size_t count) {
  for (int interrupted = 0;; ++interrupted) {
    // pread leaves the descriptor's own position alone, so a later read goes on from where it was.
    const ssize_t got = pread(fd, buffer, count, static_cast<off_t>(offset));
    if (got >= 0 || errno != EINTR || interrupted == kMostInterrupts) return got;
  }
}

int64_t RealSystem::write(int fd, const char* bytes, size_t count) {
  for (int interrupted = 0;; ++interrupted) {
    const ssize_t put = ::write(fd, bytes, count);
    if (put >= 0 || errno != EINTR || interrupted == kMostInterrupts) return put;
  }
}

void RealSystem::close(int fd) { ::close(fd); }

uint32_t RealSystem::user() { return static_cast<uint32_t>(geteuid()); }

uint32_t RealSystem::group() { return static_cast<uint32_t>(getegid()); }

bool RealSystem::is_root() { return geteuid() == 0; }

bool RealSystem::give(int fd, int64_t user, int64_t group) {
  // An id of -1 casts to the value that fchown takes as leave unchanged.
  return fchown(fd, static_cast<uid_t>(user), static_cast<gid_t>(group)) == 0;
}

void RealSystem::set_mode(int fd, uint32_t mode) { fchmod(fd, static_cast<mode_t>(mode)); }

void RealSystem::set_mode_at_path(const std::string& path, uint32_t mode) {
  chmod(path.c_str(), static_cast<mode_t>(mode));
}

bool RealSystem::give_group_at_path(const std::string& path, uint32_t group) {
  return chown(path.c_str(), static_cast<uid_t>(-1), static_cast<gid_t>(group)) == 0;
}

uint32_t RealSystem::creation_mask() {
  // umask tells the mask only by setting a new one, so the old one is put back at once; it belongs
  // to the whole process, threads included.
  const mode_t mask = umask(0);
  umask(mask);
  return static_cast<uint32_t>(mask);
}

int64_t RealSystem::process_id() { return static_cast<int64_t>(getpid()); }

void RealSystem::kill_this_process() {
  // SIGKILL cannot be caught, so no destructor or exit handler runs. 137 is 128 + 9, the status a
  // shell reports for that signal, should raise return.
  raise(SIGKILL);
  _exit(137);
}

bool RealSystem::is_terminal(int stream) { return isatty(stream) == 1; }

}  // namespace talven::tools
