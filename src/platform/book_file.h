// Text-mode reading of callbook files in chunks at computed positions.
//
// A book file is read the way a DOS program reads a file opened in text
// mode: carriage returns are dropped, and a 0x1A byte ends the data and sets
// the file's end flag, which only a seek clears.  Unlike the small text files
// (text_file.h) a book is read one chunk at a time at a position the search
// computes, so a lookup costs the same on a book of any size.  Positions are
// signed 32-bit byte counts.
//
// The chunks are taken from a block of the file held in memory (HeldBlock,
// platform/file.h), which gives every chunk the bytes and the length that a
// read of the chunk from the file would give: where a chunk begins and ends,
// and so what a carriage return or a 0x1A at a chunk's edge does, is the
// same as if each chunk were read from the file on its own.  A chunk (and
// the byte after a chunk-final carriage return) fits in one fill, a block
// holds a bisection probe with the line read after it, and a search's last
// steps, which fall within a few hundred bytes, cost one read.
#ifndef TALVEN_PLATFORM_BOOK_FILE_H_
#define TALVEN_PLATFORM_BOOK_FILE_H_

#include <cstdint>
#include <string_view>

#include "platform/file.h"

namespace talven {

class BookFile {
 public:
  // The most characters one text-mode read takes from the file.
  static constexpr int kChunk = 512;

  BookFile() = default;
  // Takes an open file (or a closed handle, which every read then fails on).
  explicit BookFile(FileHandle file) : file_(std::move(file)) {}

  bool is_open() const { return file_.is_open(); }
  // The book's length in bytes when it was opened, or -1 when closed.
  int64_t length() const { return file_.length(); }

  // Sets the position; clears the end flag.  Requires position >= 0.
  void seek(int32_t position) {
    position_ = position;
    end_flag_ = false;
  }

  // The current position.
  int32_t tell() const { return position_; }

  // True after a 0x1A byte was met, until the next seek.
  bool at_end_mark() const { return end_flag_; }

  // One text-mode read of up to `count` characters (at most kChunk) into
  // `buffer`:
  // - with the end flag set, delivers nothing;
  // - takes up to `count` bytes from the position and copies them, dropping
  //   carriage returns; a carriage return that is the chunk's last byte is
  //   replaced by the file's next byte, delivered unfiltered (nothing when
  //   the file has none);
  // - a 0x1A byte ends the copy: the position is set back to that byte and
  //   the end flag is set;
  // - a chunk of nothing but carriage returns is followed by the next chunk.
  // Afterwards the position stands after the last byte taken, or at the
  // 0x1A.  Returns the number of characters delivered (at most `count`, 0
  // when nothing was), or -1 when the read fails or the position after the
  // bytes taken would pass 2^31 - 1 (the last byte of a book of 2^31 - 1
  // bytes is read).
  int read_text(char* buffer, int count);

  // Calls of `read_text` since the book was opened.
  int64_t text_reads() const { return text_reads_; }

 private:
  FileHandle file_;
  HeldBlock held_;         // the file's bytes around the last chunk
  int32_t position_ = 0;   // where the next chunk is taken from
  bool end_flag_ = false;  // a 0x1A byte was met; cleared by a seek
  int64_t text_reads_ = 0;
};

}  // namespace talven

#endif  // TALVEN_PLATFORM_BOOK_FILE_H_
