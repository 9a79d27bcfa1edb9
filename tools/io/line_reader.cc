#include "io/line_reader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace talven::tools {

LineReader::LineReader() : buffer_(1 << 20) {}

LineReader::~LineReader() {
  if (file_) std::fclose(file_);
}

bool LineReader::open(const std::string& path, std::string* error) {
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st;
  size_ = fstat(fileno(file_), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
  return true;
}

bool LineReader::next(std::string_view& line) {
  for (;;) {
    const char* begin = buffer_.data() + start_;
    const char* feed =
        static_cast<const char*>(std::memchr(begin, '\n', filled_ - start_));
    if (feed || (at_end_ && start_ < filled_)) {
      size_t length = feed ? static_cast<size_t>(feed - begin) : filled_ - start_;
      start_ += length + (feed ? 1 : 0);
      consumed_ += static_cast<int64_t>(length + (feed ? 1 : 0));
      if (length > 0 && begin[length - 1] == '\r') --length;
      line = std::string_view(begin, length);
      ++line_number_;
      return true;
    }
    if (at_end_) return false;
    // Keep the unfinished line at the front and fill up behind it.
    std::memmove(buffer_.data(), begin, filled_ - start_);
    filled_ -= start_;
    start_ = 0;
    if (filled_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
    const size_t got =
        std::fread(buffer_.data() + filled_, 1, buffer_.size() - filled_, file_);
    filled_ += got;
    if (got == 0) {
      at_end_ = true;
      if (std::ferror(file_)) failed_ = true;
    }
  }
}

}  // namespace talven::tools
