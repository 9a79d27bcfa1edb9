// Reading zip archives: the public licence and certificate data come as
// zip files.
//
// Zip files are read with libzip where the build found it (Debian's
// libzip-dev); without it every open fails with `zip_support_hint()`, and
// the user unpacks the archive and names the directory instead.  Entries
// are streamed, never unpacked to disk, and every byte read is checked
// against the entry's CRC when its end is reached.
#ifndef TALVEN_TOOLS_IO_ZIP_ARCHIVE_H_
#define TALVEN_TOOLS_IO_ZIP_ARCHIVE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/byte_source.h"
#include "system/system.h"

namespace talven::tools {

// True when this build reads zip files.
bool zip_support();

// What to do without zip support: one sentence for an error message.
const char* zip_support_hint();

// True when the file at `path` begins like a zip archive ("PK\3\4", or
// "PK\5\6" for an empty one).
bool looks_like_zip(System& system, const std::string& path);

// The same for the regular file open as `fd`, read from its first byte.
bool starts_like_zip(System& system, int fd);

class ZipArchive {
 public:
  ZipArchive();
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  // Opens `path` read-only through `system` (the real one, as for
  // open_descriptor), with the archive's consistency checks of its central
  // directory.  Returns false with `error` set ("PATH: reason").
  bool open(System& system, const std::string& path, std::string* error);

  // Opens the archive in the file open as `fd` (which it takes, and closes
  // with itself), named `path` in messages; otherwise as `open`.  The
  // archive reads the file through the system's own descriptor, so `fd`
  // must be the real system's (system/real_system.h).
  bool open_descriptor(Descriptor fd, const std::string& path, std::string* error);

  // The entries' names, in the archive's order.
  const std::vector<std::string>& names() const { return names_; }

  // Streams entry `index` (below names().size()).  The stream's read fails
  // (-1) on a damaged entry, a CRC that does not match included.  Returns
  // nullptr with `error` set when the entry cannot be opened.  The archive
  // must outlive the stream.
  std::unique_ptr<ByteSource> open_entry(size_t index, std::string* error);

  // Reads every entry to its end.  Returns false with `error` naming the
  // first entry that cannot be read whole or whose CRC does not match.
  bool verify(std::string* error);

 private:
  struct Impl;
  bool take_opened(int code, std::string* error);
  std::unique_ptr<Impl> impl_;
  std::string path_;
  std::vector<std::string> names_;
};

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_IO_ZIP_ARCHIVE_H_
