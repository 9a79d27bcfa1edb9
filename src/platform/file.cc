#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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

}  // namespace

FileHandle::FileHandle(FileHandle&& other) noexcept
    : fd_(other.fd_), size_(other.size_) {
  other.fd_ = -1;
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    size_ = other.size_;
    other.fd_ = -1;
  }
  return *this;
}

void FileHandle::close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
    size_ = -1;
  }
}

DirHandle::DirHandle(DirHandle&& other) noexcept : fd_(other.fd_) {
  other.fd_ = -1;
}

DirHandle& DirHandle::operator=(DirHandle&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

DirHandle::~DirHandle() {
  if (fd_ >= 0) ::close(fd_);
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
  dir.fd_ = fd;
  return dir;
}

FileHandle open_read_only_in(const DirHandle& dir, std::string_view dos_path) {
  if (!dir.is_open()) return FileHandle();
  const SplitPath split = split_host_path(dos_path);
  if (split.name.empty()) return FileHandle();
  int fd = openat(dir.fd(), split.name.c_str(), kOpenFlags);
  if (fd < 0 && worth_matching_case(errno)) {
    // An entry of that name that cannot be opened (a link that leads
    // nowhere) is the file: no other entry stands in for it.  It is in the
    // directory's list, which is read anyway; a directory that cannot be
    // listed offers no other entry either.
    const std::vector<std::string> matches =
        entries_ignoring_case_at(dir.fd(), split.name);
    const bool as_written =
        std::find(matches.begin(), matches.end(), split.name) != matches.end();
    if (!matches.empty() && !as_written) {
      fd = openat(dir.fd(), matches.front().c_str(), kOpenFlags);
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
        pread(file.fd(), buffer, count, static_cast<off_t>(position));
    if (got >= 0) return static_cast<int64_t>(got);
    if (errno != EINTR) return -1;
  }
}

int64_t HeldBlock::answerable(int64_t position, size_t count) const {
  if (bytes_ == nullptr || position < start_ || count > kBytes) return -1;
  const int64_t end = start_ + held_;
  const int64_t wanted = static_cast<int64_t>(count);
  if (position <= end - wanted) return wanted;
  // A read that runs past the held bytes stops where the file ends.
  if (!to_end_) return -1;
  return position < end ? end - position : 0;
}

int64_t HeldBlock::read(const FileHandle& file, int64_t position,
                        void* buffer, size_t count) {
  int64_t got = answerable(position, count);
  if (got < 0 && position >= 0 && file.is_open() &&
      count <= static_cast<size_t>(kStep)) {
    if (bytes_ == nullptr) bytes_ = std::make_unique_for_overwrite<char[]>(kBytes);
    start_ = position - position % kStep;
    const int64_t filled = read_at(file, start_, bytes_.get(), kBytes);
    held_ = filled > 0 ? filled : 0;
    // A failed fill holds nothing, and the read below goes to the file.
    // The held bytes run to the end only when the fill came back short
    // where the file ended when it was opened.
    to_end_ = filled >= 0 && filled < static_cast<int64_t>(kBytes) &&
              start_ + filled == file.length();
    got = answerable(position, count);
  }
  if (got < 0) return read_at(file, position, buffer, count);
  if (got > 0) {
    std::memcpy(buffer, bytes_.get() + (position - start_),
                static_cast<size_t>(got));
  }
  return got;
}

}  // namespace talven
