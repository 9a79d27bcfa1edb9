#include "platform/book_file.h"

#include <cstdint>
#include <cstring>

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
    // Copy the runs between carriage returns whole, up to the first 0x1A.
    const char* from = raw;
    const char* const stop = raw + got;
    const void* eof_mark = std::memchr(raw, 0x1A, static_cast<size_t>(got));
    const char* const data_end =
        eof_mark != nullptr ? static_cast<const char*>(eof_mark) : stop;
    int delivered = 0;
    for (;;) {
      const void* cr = std::memchr(from, '\r', static_cast<size_t>(data_end - from));
      const char* special = cr != nullptr ? static_cast<const char*>(cr) : data_end;
      std::memcpy(buffer + delivered, from, static_cast<size_t>(special - from));
      delivered += static_cast<int>(special - from);
      if (special == stop) break;
      if (special == data_end) {
        book.position += static_cast<int32_t>(special - raw);
        book.end_flag = true;
        return delivered;
      }
      if (special == stop - 1) {
        // The chunk ends on a carriage return: the byte after it stands in
        // its place, unfiltered.
        char next;
        int64_t extra = read_at(book.file, book.position + got, &next, 1);
        if (extra < 0) return -1;
        if (extra == 1) buffer[delivered++] = next;
        got += extra;
        break;
      }
      from = special + 1;
    }
    book.position += static_cast<int32_t>(got);
    if (delivered > 0) return delivered;
    // Nothing but carriage returns: take the next chunk.
  }
}

}  // namespace talven
