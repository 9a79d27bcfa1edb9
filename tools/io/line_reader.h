// Reading a large text file line by line with little memory.
#ifndef TALVEN_TOOLS_IO_LINE_READER_H_
#define TALVEN_TOOLS_IO_LINE_READER_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace talven::tools {

// Streams the lines of one file through a buffer that grows only for a line
// longer than itself.
class LineReader {
 public:
  LineReader();
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Opens `path` for reading.  Returns false with `error` set ("PATH:
  // reason") when it cannot be opened.
  bool open(const std::string& path, std::string* error);

  // The next line without its line end (LF, or CR LF), valid until the
  // next call; false at the end of the file or on a read error (see
  // `failed`).  A last line without a line feed is a line.
  bool next(std::string_view& line);

  // Lines handed out so far: the number of the last one, counted from 1.
  int64_t line_number() const { return line_number_; }
  // Bytes of the file handed out so far, line ends included.
  int64_t consumed() const { return consumed_; }
  // The file's size when it was opened (0 when it cannot be told).
  int64_t size() const { return size_; }
  // True when a read failed: the lines handed out are not the whole file.
  bool failed() const { return failed_; }

 private:
  std::FILE* file_ = nullptr;
  std::vector<char> buffer_;
  size_t start_ = 0;   // first byte not yet handed out
  size_t filled_ = 0;  // bytes of the buffer holding file data
  bool at_end_ = false;
  bool failed_ = false;
  int64_t line_number_ = 0;
  int64_t consumed_ = 0;
  int64_t size_ = 0;
};

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_IO_LINE_READER_H_
