#include "platform/text_file.h"

#include <algorithm>
#include <cstring>

namespace talven {

bool TextFile::refill() {
  if (ended_ || whole_) return false;
  // Left uninitialised: only the pages that a read fills are touched.
  if (buffer_ == nullptr) {
    buffer_ = std::make_unique_for_overwrite<char[]>(read_size_);
  }
  ++reads_;
  const int64_t got = read_at(file_, next_read_, buffer_.get(), read_size_);
  if (got <= 0) {
    ended_ = true;
    return false;
  }
  // A short first read means the end of the file is in the buffer.
  whole_ = next_read_ == 0 && got < static_cast<int64_t>(read_size_);
  next_read_ += got;
  begin_ = 0;
  end_ = static_cast<size_t>(got);
  return true;
}

bool TextFile::open(std::string_view dos_path) {
  file_ = open_read_only(dos_path);
  // One byte more than the file holds, so that its first read comes back
  // short and the whole file is known to be in the buffer.
  const size_t size = static_cast<size_t>(
      std::clamp(file_.length() + 1, static_cast<int64_t>(kMinReadSize),
                 static_cast<int64_t>(kReadSize)));
  if (size != read_size_) {
    buffer_.reset();
    read_size_ = size;
  }
  whole_ = false;
  reads_ = 0;
  rewind();
  return file_.is_open();
}

void TextFile::close() {
  file_.close();
  whole_ = false;
  rewind();
}

void TextFile::rewind() {
  begin_ = 0;
  ended_ = !file_.is_open();
  if (!whole_) {
    next_read_ = 0;
    end_ = 0;
  }
}

size_t TextFile::read_piece(char* piece, size_t max_chars) {
  size_t n = 0;
  while (n < max_chars) {
    if (begin_ == end_ && !refill()) break;
    // Copy the run up to the first line feed, carriage return or 0x1A
    // byte, or as far as the piece has room.
    const char* from = buffer_.get() + begin_;
    size_t length = end_ - begin_;
    if (length > max_chars - n) length = max_chars - n;
    const char* stop = from + length;
    for (char special : {'\n', '\r', '\x1a'}) {
      const void* at =
          std::memchr(from, special, static_cast<size_t>(stop - from));
      if (at != nullptr) stop = static_cast<const char*>(at);
    }
    std::memcpy(piece + n, from, static_cast<size_t>(stop - from));
    n += static_cast<size_t>(stop - from);
    begin_ += static_cast<size_t>(stop - from);
    if (stop == from + length) continue;
    const char c = *stop;
    if (c == 0x1A) {
      ended_ = true;
      begin_ = end_;
      break;
    }
    ++begin_;
    if (c == '\r') continue;
    piece[n++] = c;  // the line feed ends the piece
    break;
  }
  piece[n] = '\0';
  return n;
}

}  // namespace talven
