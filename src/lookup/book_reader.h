// Reading one line of a callbook file at a computed position.
//
// The book search turns byte positions (a block start, a bisection
// midpoint) into line starts by reading from the position to the next line
// feed: called inside a line, `read_book_line` delivers the rest of that
// line and leaves the file at the start of the next one.  Every read of a
// book goes through it and the text-mode filter of platform/book_file.h, so
// carriage returns are dropped and a 0x1A byte ends the data.
//
// Positions count delivered characters.  They are exact byte positions only
// in books whose lines end with a bare line feed; every carriage return that
// the filter drops makes the returned position one byte short.
#ifndef TALVEN_LOOKUP_BOOK_READER_H_
#define TALVEN_LOOKUP_BOOK_READER_H_

#include <cstdint>

#include "platform/book_file.h"

namespace talven {

// Characters asked for by every read of a book line, and the size of the
// buffer that receives them (one more byte for the terminator).
constexpr int kBookChunk = BookFile::kChunk;
constexpr int kLineBufferSize = kBookChunk + 1;

// Reads up to `count` characters (1 to kBookChunk) from where `book` stands,
// position P, into `buffer`, which must hold count + 1 bytes.  Returns:
// - P + k, greater than 0, when a line feed was delivered as the k-th
//   character: `buffer` holds the characters up to and including it and a
//   terminator after it (the bytes after the terminator are the rest of
//   the chunk), and the book stands at P + k;
// - 0 when the read failed (the position is then not set), or when a zero
//   byte was delivered before any line feed (`buffer` holds the characters
//   before it, ended by it, and the book stands at that zero byte);
// - -1 when no line feed and no zero byte was delivered, nothing delivered
//   included (the end of the book, a 0x1A met, a line longer than `count`):
//   `buffer` holds what was delivered, not terminated, and the book stays
//   where the read left it, with its end flag set if a 0x1A was met.
// Takes one chunk from the file (more only after a chunk-final carriage
// return or a chunk of nothing but carriage returns) and seeks at most once.
// Each call is one `BookFile::read_text`, so `book.text_reads()` counts the
// lines read.
int32_t read_book_line(char* buffer, int count, BookFile& book);

}  // namespace talven

#endif  // TALVEN_LOOKUP_BOOK_READER_H_
