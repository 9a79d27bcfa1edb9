#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/path.h"

namespace talven {

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    close_file(*this);
    fd = other.fd;
    size = other.size;
    other.fd = -1;
  }
  return *this;
}

FileHandle::~FileHandle() { close_file(*this); }

FileHandle open_read_only(std::string_view dos_path) {
  FileHandle file;
  std::string host = host_form(dos_path);
  if (host.empty()) return file;
  // O_NONBLOCK keeps a FIFO in a file's place from blocking the open; it has
  // no effect on the regular files that are all we accept.
  int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
    std::string resolved = resolve_case(host);
    if (resolved != host) {
      fd = open(resolved.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    }
  }
  if (fd < 0) return file;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return file;
  }
  file.fd = fd;
  file.size = static_cast<int64_t>(st.st_size);
  return file;
}

void close_file(FileHandle& file) {
  if (file.fd >= 0) {
    close(file.fd);
    file.fd = -1;
    file.size = -1;
  }
}

int64_t read_at(const FileHandle& file, int64_t position, void* buffer,
                size_t count) {
  if (file.fd < 0 || position < 0) return -1;
  // On a regular file a short read means the end of the file, so one pread
  // is the whole read.
  for (;;) {
    ssize_t got = pread(file.fd, buffer, count, static_cast<off_t>(position));
    if (got >= 0) return static_cast<int64_t>(got);
    if (errno != EINTR) return -1;
  }
}

int64_t file_length(const FileHandle& file) {
  return file.fd >= 0 ? file.size : -1;
}

}  // namespace talven
