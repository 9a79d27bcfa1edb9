// Streams of bytes a reader takes its lines from: a plain file, an entry
// of a zip archive (zip_archive.h), or a text in memory.
#ifndef TALVEN_TOOLS_IO_BYTE_SOURCE_H_
#define TALVEN_TOOLS_IO_BYTE_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "system/system.h"

namespace talven::tools {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `count` bytes into `buffer`.  Returns the number read, 0 at
  // the end of the stream, or -1 when the read fails (`error` says why).
  virtual int64_t read(char* buffer, size_t count) = 0;
  // The length of the whole stream when it is known beforehand, else 0.
  virtual int64_t size() const = 0;
  // Why the last read failed.
  const std::string& error() const { return error_; }

 protected:
  std::string error_;
};

// Opens the file `path` as a stream (a device or a pipe too).  Returns
// nullptr with `error` set ("PATH: reason", "PATH: does not exist") when
// it cannot be opened or is a directory.
std::unique_ptr<ByteSource> open_file_source(System& system, const std::string& path,
                                             std::string* error);

// A stream of the file open as `fd` (which it takes), read from where it
// stands, named `path` in its errors; its size is the file's when it is a
// regular file, else 0.
std::unique_ptr<ByteSource> descriptor_source(System& system, Descriptor fd,
                                              const std::string& path);

// A stream of the bytes of `text`, which it keeps; its reads never fail.
std::unique_ptr<ByteSource> text_source(std::string text);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_IO_BYTE_SOURCE_H_
