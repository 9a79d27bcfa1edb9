#include "io/spill_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace talven::tools {

// Making the file and reading it at an offset are the system's
// (spill_file_posix.cc, spill_file_windows.cc).

bool SpillFile::open_where_possible(const std::string& dir, std::string* error) {
  struct stat st;
  const bool there = !dir.empty() && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  return open(there ? dir : std::string(), error);
}

bool SpillFile::append(const char* data, size_t size, std::string* error) {
  // Each pass writes at least one byte or ends the loop.
  while (size > 0) {
    const ssize_t put = write(fd_.get(), data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      *error = std::string("cannot write a temporary file: ") + std::strerror(errno);
      return false;
    }
    data += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

}  // namespace talven::tools
