#include "platform/book_file.h"

#include <cstdint>

namespace talven {

bool open_book(BookFile& book, std::string_view dos_path) {
  book.file = open_read_only(dos_path);
  book.position = 0;
  book.end_flag = false;
  return book.file.is_open();
}

void seek_book(BookFile& book, int32_t position) {
  book.position = position;
  book.end_flag = false;
}

int read_book_text(BookFile& book, char* buffer, int count) {
  if (book.end_flag || count <= 0) return 0;
  char raw[512];
  if (count > static_cast<int>(sizeof raw)) count = sizeof raw;
  for (;;) {
    int64_t got = read_at(book.file, book.position, raw,
                          static_cast<size_t>(count));
    if (got < 0) return -1;
    if (got == 0) return 0;
    if (book.position + got + 1 > INT32_MAX) return -1;
    int delivered = 0;
    for (int i = 0; i < got; ++i) {
      char c = raw[i];
      if (c == 0x1A) {
        book.position += i;
        book.end_flag = true;
        return delivered;
      }
      if (c != '\r') {
        buffer[delivered++] = c;
      } else if (i == got - 1) {
        // The chunk ends on a carriage return: the byte after it stands in
        // its place, unfiltered.
        char next;
        int64_t extra = read_at(book.file, book.position + got, &next, 1);
        if (extra < 0) return -1;
        if (extra == 1) buffer[delivered++] = next;
        got += extra;
        break;
      }
    }
    book.position += static_cast<int32_t>(got);
    if (delivered > 0) return delivered;
    // Nothing but carriage returns: take the next chunk.
  }
}

}  // namespace talven
