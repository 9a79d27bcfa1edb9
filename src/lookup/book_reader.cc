#include "lookup/book_reader.h"

namespace talven {

int32_t read_book_line(char* buffer, int count, BookFile& book) {
  const int32_t start = book.tell();
  const int delivered = book.read_text(buffer, count);
  if (delivered < 0) return 0;
  // The filter keeps P + delivered within 2^31 - 1, so no sum below can
  // overflow.
  for (int i = 0; i < delivered; ++i) {
    if (buffer[i] == '\0') {
      book.seek(start + i);
      return 0;
    }
    if (buffer[i] == '\n') {
      buffer[i + 1] = '\0';
      const int32_t next = start + i + 1;
      book.seek(next);
      return next;
    }
  }
  return -1;
}

}  // namespace talven
