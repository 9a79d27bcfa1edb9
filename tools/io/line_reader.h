// Reading a large text file line by line with little memory.
#ifndef TALVEN_TOOLS_IO_LINE_READER_H_
#define TALVEN_TOOLS_IO_LINE_READER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "io/byte_source.h"

namespace talven::tools {

// Streams the lines of a file, or of any byte source, through a buffer
// that grows only for a line longer than itself, up to a greatest length.
class LineReader {
 public:
  // Lines longer than `max_line` bytes (line end not counted) stop the
  // reading (see `too_long`), so a stream without line feeds cannot fill
  // the memory.
  explicit LineReader(size_t max_line = size_t{1} << 20);
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Opens the regular file `path`.  Returns false with `error` set ("PATH:
  // reason") when it cannot be opened.
  bool open(System& system, const std::string& path, std::string* error);

  // Reads from `source` instead (a zip entry, say).
  void open(std::unique_ptr<ByteSource> source);

  // The next line without its line end (LF, or CR LF), valid until the
  // next call; false at the end, on a read error (see `failed`) and at a
  // line longer than the greatest length (see `too_long`).  A last line
  // without a line feed is a line; the bytes after the last line feed
  // that a failed read leaves unfinished are not.  Once it has returned
  // false it keeps doing so.
  bool next(std::string_view& line);

  // Lines handed out so far: the number of the last one, counted from 1.
  int64_t line_number() const { return line_number_; }
  // Bytes of the stream handed out so far, line ends included.
  int64_t consumed() const { return consumed_; }
  // The stream's size when it is known beforehand, else 0.
  int64_t size() const { return source_ ? source_->size() : 0; }
  // True when a read failed: the lines handed out are not the whole
  // stream.  `error` says why.
  bool failed() const { return failed_; }
  const std::string& error() const;
  // True when the reading stopped at line line_number() + 1, which is
  // longer than the greatest length.
  bool too_long() const { return too_long_; }

  // Why the reading stopped before the stream's end, for a message: after
  // a failed read the source's error ("NAME: reason"); after a line too
  // long "NAME:N: a line of more than WHAT", N its number; "" when every
  // line was handed out (or the reading goes on).
  std::string stop_error(const std::string& name, const std::string& what) const;

 private:
  std::unique_ptr<ByteSource> source_;
  size_t max_line_;
  std::vector<char> buffer_;
  size_t start_ = 0;   // first byte not yet handed out
  size_t filled_ = 0;  // bytes of the buffer holding data
  bool at_end_ = false;
  bool failed_ = false;
  bool too_long_ = false;
  int64_t line_number_ = 0;
  int64_t consumed_ = 0;
};

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_IO_LINE_READER_H_
