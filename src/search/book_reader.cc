#include "search/book_reader.h"

namespace talven {

namespace {

int64_t g_book_line_reads = 0;

}  // namespace

int32_t read_book_line(char* buffer, int count, BookFile& book) {
  ++g_book_line_reads;
  const int32_t start = tell_book(book);
  const int delivered = read_book_text(book, buffer, count);
  if (delivered < 0) return 0;
  // The filter keeps P + delivered within 2^31 - 1, so no sum below can
  // overflow.
  for (int i = 0; i < delivered; ++i) {
    if (buffer[i] == '\0') {
      seek_book(book, start + i);
      return 0;
    }
    if (buffer[i] == '\n') {
      buffer[i + 1] = '\0';
      const int32_t next = start + i + 1;
      seek_book(book, next);
      return next;
    }
  }
  return -1;
}

int64_t book_line_reads() { return g_book_line_reads; }

}  // namespace talven
