// Text-mode reading of callbook files in chunks at computed positions.
//
// A book file is read the way a DOS program reads a file opened in text
// mode: carriage returns are dropped, and a 0x1A byte ends the data and sets
// the file's end flag, which only a seek clears.  Unlike the small text files
// (text_file.h) a book is read one chunk at a time straight from the file,
// at a position the search computes, so a lookup costs the same on a book of
// any size.  Positions are signed 32-bit byte counts.
#ifndef TALVEN_PLATFORM_BOOK_FILE_H_
#define TALVEN_PLATFORM_BOOK_FILE_H_

#include <cstdint>
#include <string_view>

#include "platform/file.h"

namespace talven {

struct BookFile {
  FileHandle file;
  int32_t position = 0;   // where the next chunk is taken from
  bool end_flag = false;  // a 0x1A byte was met; cleared by a seek
};

// Opens `dos_path` read-only.  Returns false when it cannot be opened.
bool open_book(BookFile& book, std::string_view dos_path);

// Sets the position; clears the end flag.  Requires position >= 0.
void seek_book(BookFile& book, int32_t position);

// The current position.
inline int32_t tell_book(const BookFile& book) { return book.position; }

// One text-mode read of up to `count` characters into `buffer`:
// - with the end flag set, delivers nothing;
// - takes up to `count` bytes from the position and copies them, dropping
//   carriage returns; a carriage return that is the chunk's last byte is
//   replaced by the file's next byte, delivered unfiltered (nothing when the
//   file has none);
// - a 0x1A byte ends the copy: the position is set back to that byte and
//   the end flag is set;
// - a chunk of nothing but carriage returns is followed by the next chunk.
// Afterwards the position stands after the last byte taken, or at the 0x1A.
// Returns the number of characters delivered (at most `count`, 0 when
// nothing was), or -1 when the read fails or would pass byte 2^31 - 1.
int read_book_text(BookFile& book, char* buffer, int count);

}  // namespace talven

#endif  // TALVEN_PLATFORM_BOOK_FILE_H_
