// Text-mode reading of the small text files: configuration, station and
// message files.
//
// The files are read as a DOS program reads them in text mode: every
// carriage return is dropped wherever it stands, and a byte 0x1A ends the
// data.  Lines are taken in pieces of a greatest length that the caller
// chooses: a piece is a whole line with its line feed, or as many characters
// of a longer line as fit, the rest of which is the next piece.
#ifndef TALVEN_PLATFORM_TEXT_FILE_H_
#define TALVEN_PLATFORM_TEXT_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/file.h"

namespace talven {

class TextFile {
 public:
  // The most bytes one read takes from the file.  A file shorter than this
  // is read whole by one read, into a buffer of its length and one byte
  // more (at least kMinReadSize), and every rewind reads it again from
  // memory.
  static constexpr size_t kReadSize = 64 * 1024;
  static constexpr size_t kMinReadSize = 4096;

  TextFile() = default;
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Opens `dos_path` for text reading, closing any file open before.
  // Returns false when it cannot be opened (the text is then closed).
  bool open(std::string_view dos_path);

  bool is_open() const { return file_.is_open(); }

  // Closes the file.
  void close();

  // Sets the reading position back to the start of the file.
  void rewind();

  // Reads the next piece of at most `max_chars` characters into `piece`,
  // which must have room for max_chars + 1 bytes, and terminates it with a
  // zero byte.  The piece ends after its line feed or when it is full.
  // Returns the number of characters stored (a zero byte in the data counts
  // as one), or 0 at the end of the data; a failed read counts as the end.
  size_t read_piece(char* piece, size_t max_chars);

  // Reads from the file since it was opened: a count a test can hold a
  // reader to.
  int64_t reads() const { return reads_; }

 private:
  bool refill();

  FileHandle file_;
  size_t read_size_ = kReadSize;    // bytes asked for by every read
  std::unique_ptr<char[]> buffer_;  // read_size_ bytes once a read is made
  int64_t next_read_ = 0;  // byte position of the next read from the file
  size_t begin_ = 0;       // unread bytes are buffer_[begin_, end_)
  size_t end_ = 0;
  bool ended_ = true;      // a 0x1A byte or the end of the file was met
  bool whole_ = false;     // the buffer holds the whole file from byte 0
  int64_t reads_ = 0;
};

}  // namespace talven

#endif  // TALVEN_PLATFORM_TEXT_FILE_H_
