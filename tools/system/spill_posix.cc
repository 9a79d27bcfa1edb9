#include "io/spill_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace talven::tools {

bool SpillFile::open(const std::string& directory, std::string* error) {
  std::string dir = directory;
  if (dir.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    dir = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  }
  // An unnamed file: nothing is left behind however the process ends.
  fd_.reset(::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (!fd_.is_open()) {
    std::string pattern = dir + "/.talven-book-spill-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_.reset(mkostemp(name.data(), O_CLOEXEC));
    if (fd_.is_open()) unlink(name.data());
  }
  if (!fd_.is_open()) {
    *error = "cannot make a temporary file in " + dir + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool SpillFile::read_at(uint64_t offset, char* buffer, size_t count) const {
  // Each pass reads at least one byte or ends the loop.
  while (count > 0) {
    const ssize_t got = pread(fd_.get(), buffer, count, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    buffer += got;
    offset += static_cast<uint64_t>(got);
    count -= static_cast<size_t>(got);
  }
  return true;
}

}  // namespace talven::tools
