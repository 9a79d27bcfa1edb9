#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/path.h"

namespace talven {

namespace {

// O_NONBLOCK keeps a FIFO in a file's place from blocking the open; it has
// no effect on the regular files that are all we accept.
constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK;

// A name that did not open as written may stand in other case.
bool worth_matching_case(int error) {
  return error == ENOENT || error == ENOTDIR;
}

// Takes an open descriptor: the handle of a regular file, or a closed one
// (the descriptor closed) for anything else.
FileHandle regular_file(int fd) {
  if (fd < 0) return FileHandle();
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return FileHandle();
  }
  return FileHandle(fd, static_cast<int64_t>(st.st_size));
}

// The host form of a DOS path cut at its last '/': the directory part with
// that '/' ("" when there is none) and the name after it.
struct SplitPath {
  std::string dir;
  std::string name;
};

SplitPath split_host_path(std::string_view dos_path) {
  std::string host = host_form(dos_path);
  const size_t slash = host.rfind('/');
  if (slash == std::string::npos) return {"", host};
  return {host.substr(0, slash + 1), host.substr(slash + 1)};
}

// The descriptor of an open directory.
int dir_fd(const DirHandle& dir) { return static_cast<int>(dir.native()); }

}  // namespace

void FileHandle::close() {
  if (handle_ != kNoHandle) {
    ::close(static_cast<int>(handle_));
    handle_ = kNoHandle;
    size_ = -1;
  }
}

void DirHandle::close() {
  if (handle_ != kNoHandle) {
    ::close(static_cast<int>(handle_));
    handle_ = kNoHandle;
  }
}

FileHandle open_read_only(std::string_view dos_path) {
  const std::string host = host_form(dos_path);
  if (host.empty()) return FileHandle();
  int fd = open(host.c_str(), kOpenFlags);
  if (fd < 0 && worth_matching_case(errno)) {
    const std::string resolved = resolve_missing_case(host);
    if (resolved != host) fd = open(resolved.c_str(), kOpenFlags);
  }
  return regular_file(fd);
}

DirHandle open_directory_of(std::string_view dos_path) {
  DirHandle dir;
  const SplitPath split = split_host_path(dos_path);
  if (split.name.empty()) return dir;
  // A directory that may be searched but not listed opens for searching.
  constexpr int kDirFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  const std::string path = split.dir.empty() ? "." : split.dir;
  int fd = open(path.c_str(), kDirFlags);
  if (fd < 0 && !split.dir.empty() && worth_matching_case(errno)) {
    const std::string resolved = resolve_missing_case(split.dir);
    if (resolved != split.dir) fd = open(resolved.c_str(), kDirFlags);
  }
  dir.handle_ = fd;
  return dir;
}

FileHandle open_read_only_in(const DirHandle& dir, std::string_view dos_path) {
  if (!dir.is_open()) return FileHandle();
  const SplitPath split = split_host_path(dos_path);
  if (split.name.empty()) return FileHandle();
  int fd = openat(dir_fd(dir), split.name.c_str(), kOpenFlags);
  if (fd < 0 && worth_matching_case(errno)) {
    // An entry of that name that cannot be opened (a link that leads
    // nowhere) is the file: no other entry stands in for it.  It is in the
    // directory's list, which is read anyway; a directory that cannot be
    // listed offers no other entry either.
    const std::vector<std::string> matches =
        entries_ignoring_case_in(dir, split.name);
    const bool as_written =
        std::find(matches.begin(), matches.end(), split.name) != matches.end();
    if (!matches.empty() && !as_written) {
      fd = openat(dir_fd(dir), matches.front().c_str(), kOpenFlags);
    }
  }
  return regular_file(fd);
}

int64_t read_at(const FileHandle& file, int64_t position, void* buffer,
                size_t count) {
  if (!file.is_open() || position < 0) return -1;
  // On a regular file a short read means the end of the file, so one pread
  // is the whole read.
  for (;;) {
    const ssize_t got =
        pread(static_cast<int>(file.native()), buffer, count, static_cast<off_t>(position));
    if (got >= 0) return static_cast<int64_t>(got);
    if (errno != EINTR) return -1;
  }
}

}  // namespace talven
