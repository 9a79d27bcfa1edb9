#include "platform/text_file.h"

#include <cstring>

namespace talven {

namespace {

// Refills the buffer.  Returns false at the end of the data.
bool refill(TextFile& text) {
  if (text.ended || text.whole) return false;
  int64_t got = read_at(text.file, text.next_read, text.buffer,
                        sizeof text.buffer);
  if (got <= 0) {
    text.ended = true;
    return false;
  }
  // A short first read means the end of the file is in the buffer.
  text.whole = text.next_read == 0 && got < static_cast<int64_t>(sizeof text.buffer);
  text.next_read += got;
  text.begin = 0;
  text.end = static_cast<size_t>(got);
  return true;
}

}  // namespace

bool open_text(TextFile& text, std::string_view dos_path) {
  text.file = open_read_only(dos_path);
  text.whole = false;
  rewind_text(text);
  return text.file.is_open();
}

void close_text(TextFile& text) {
  close_file(text.file);
  text.whole = false;
  rewind_text(text);
}

void rewind_text(TextFile& text) {
  text.begin = 0;
  text.ended = !text.file.is_open();
  if (!text.whole) {
    text.next_read = 0;
    text.end = 0;
  }
}

size_t read_piece(TextFile& text, char* piece, size_t max_chars) {
  size_t n = 0;
  while (n < max_chars) {
    if (text.begin == text.end && !refill(text)) break;
    // Copy the run up to the first line feed, carriage return or 0x1A
    // byte, or as far as the piece has room.
    const char* from = text.buffer + text.begin;
    size_t length = text.end - text.begin;
    if (length > max_chars - n) length = max_chars - n;
    const char* stop = from + length;
    for (char special : {'\n', '\r', '\x1a'}) {
      const void* at = std::memchr(from, special, static_cast<size_t>(stop - from));
      if (at != nullptr) stop = static_cast<const char*>(at);
    }
    std::memcpy(piece + n, from, static_cast<size_t>(stop - from));
    n += static_cast<size_t>(stop - from);
    text.begin += static_cast<size_t>(stop - from);
    if (stop == from + length) continue;
    char c = *stop;
    if (c == 0x1A) {
      text.ended = true;
      text.begin = text.end;
      break;
    }
    ++text.begin;
    if (c == '\r') continue;
    piece[n++] = c;  // the line feed ends the piece
    break;
  }
  piece[n] = '\0';
  return n;
}

}  // namespace talven
