// A temporary file without a name, for data that does not fit in memory.
//
// The file is made unnamed where the file system can (so nothing is left
// behind however the process ends), elsewhere under a hidden name that is
// removed at once.  It vanishes when the object is destroyed or the
// process ends.
#ifndef TALVEN_TOOLS_IO_SPILL_FILE_H_
#define TALVEN_TOOLS_IO_SPILL_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "system/system.h"

namespace talven::tools {

class SpillFile {
 public:
  // Makes the file in directory `dir` (TMPDIR, or /tmp, when it is empty)
  // through `system`, which must outlive the object.  Returns false with
  // `error` set when it cannot be made.
  bool open(System& system, const std::string& dir, std::string* error);

  // The same in `dir` when it is a directory now, else in TMPDIR or /tmp:
  // for an installation that is not there before its first write.
  bool open_where_possible(System& system, const std::string& dir, std::string* error);
  bool is_open() const { return fd_.is_open(); }

  // Appends `size` bytes.  Returns false with `error` set when they cannot
  // all be written.
  bool append(const char* data, size_t size, std::string* error);

  // Reads exactly `count` bytes from `offset`.  Returns false on a short or
  // failed read.
  bool read_at(uint64_t offset, char* buffer, size_t count) const;

 private:
  System* system_ = nullptr;
  Descriptor fd_;
};

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_IO_SPILL_FILE_H_
