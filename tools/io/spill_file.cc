#include "io/spill_file.h"

#include <cerrno>
#include <cstring>

namespace talven::tools {

bool SpillFile::open(System& system, const std::string& dir, std::string* error) {
  system_ = &system;
  std::string where;
  fd_ = system.make_spill_file(dir, &where);
  if (!fd_.is_open()) {
    *error = "cannot make a temporary file in " + where + ": " + error_text(errno);
    return false;
  }
  return true;
}

bool SpillFile::open_where_possible(System& system, const std::string& dir,
                                    std::string* error) {
  const bool there = !dir.empty() && system.is_directory(dir);
  return open(system, there ? dir : std::string(), error);
}

bool SpillFile::append(const char* data, size_t size, std::string* error) {
  if (!system_->write_all(fd_.get(), std::string_view(data, size))) {
    *error = std::string("cannot write a temporary file: ") + error_text(errno);
    return false;
  }
  return true;
}

bool SpillFile::read_at(uint64_t offset, char* buffer, size_t count) const {
  // Each pass reads at least one byte or ends the loop.
  while (count > 0) {
    const int64_t got = system_->read_at(fd_.get(), offset, buffer, count);
    if (got <= 0) return false;
    buffer += got;
    offset += static_cast<uint64_t>(got);
    count -= static_cast<size_t>(got);
  }
  return true;
}

}  // namespace talven::tools
