// The POSIX system's spill files (system/real_system.h): unnamed where the
// file system makes such files, elsewhere under a hidden name removed at
// once.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "system/real_system.h"

namespace talven::tools {

Descriptor RealSystem::make_spill_file(const std::string& directory, std::string* where) {
  std::string dir = directory;
  if (dir.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    dir = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  }
  *where = dir;
  // An unnamed file: nothing is left behind however the process ends.
  Descriptor fd(*this, open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (!fd.is_open()) {
    std::string pattern = dir + "/.talven-book-spill-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd = Descriptor(*this, mkostemp(name.data(), O_CLOEXEC));
    if (fd.is_open()) unlink(name.data());
  }
  return fd;
}

}  // namespace talven::tools
