#include "platform/book_file.h"

#include <cstdint>
#include <cstring>

namespace talven {

int BookFile::read_text(char* buffer, int count) {
  ++text_reads_;
  if (end_flag_ || count <= 0) return 0;
  char raw[kChunk];
  if (count > kChunk) count = kChunk;
  for (;;) {
    int64_t got = held_.read(file_, position_, raw, static_cast<size_t>(count));
    if (got < 0) return -1;
    if (got == 0) return 0;
    // The position after the chunk must stay a 32-bit position: a book of
    // 2^31 - 1 bytes is read to its last byte, a longer one fails there.
    if (position_ + got > INT32_MAX) return -1;
    // Copy the runs between carriage returns whole, up to the first 0x1A.
    const char* from = raw;
    const char* const stop = raw + got;
    const void* eof_mark = std::memchr(raw, 0x1A, static_cast<size_t>(got));
    const char* const data_end =
        eof_mark != nullptr ? static_cast<const char*>(eof_mark) : stop;
    int delivered = 0;
    for (;;) {
      const void* cr =
          std::memchr(from, '\r', static_cast<size_t>(data_end - from));
      const char* special =
          cr != nullptr ? static_cast<const char*>(cr) : data_end;
      std::memcpy(buffer + delivered, from, static_cast<size_t>(special - from));
      delivered += static_cast<int>(special - from);
      if (special == stop) break;
      if (special == data_end) {
        position_ += static_cast<int32_t>(special - raw);
        end_flag_ = true;
        return delivered;
      }
      if (special == stop - 1) {
        // The chunk ends on a carriage return: the byte after it stands in
        // its place, unfiltered.
        char next;
        const int64_t extra = held_.read(file_, position_ + got, &next, 1);
        if (extra < 0) return -1;
        if (position_ + got + extra > INT32_MAX) return -1;
        if (extra == 1) buffer[delivered++] = next;
        got += extra;
        break;
      }
      from = special + 1;
    }
    position_ += static_cast<int32_t>(got);
    if (delivered > 0) return delivered;
    // Nothing but carriage returns: take the next chunk.
  }
}

}  // namespace talven
