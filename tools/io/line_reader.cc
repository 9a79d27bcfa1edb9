#include "io/line_reader.h"

#include <algorithm>
#include <cstring>

namespace talven::tools {

namespace {

const std::string kNoError;

}  // namespace

// The buffer holds a line and its line end at least, and 64 KiB at least,
// so a stream is read in large pieces whatever the longest line.
LineReader::LineReader(size_t max_line)
    : max_line_(max_line),
      buffer_(std::max<size_t>(size_t{64} << 10,
                               std::min<size_t>(size_t{1} << 20, max_line + 2))) {}

bool LineReader::open(System& system, const std::string& path, std::string* error) {
  std::unique_ptr<ByteSource> source = open_file_source(system, path, error);
  if (!source) return false;
  open(std::move(source));
  return true;
}

void LineReader::open(std::unique_ptr<ByteSource> source) {
  source_ = std::move(source);
  start_ = filled_ = 0;
  at_end_ = failed_ = too_long_ = false;
  line_number_ = consumed_ = 0;
}

const std::string& LineReader::error() const {
  return source_ && failed_ ? source_->error() : kNoError;
}

std::string LineReader::stop_error(const std::string& name, const std::string& what) const {
  if (failed_) return error();
  if (too_long_) {
    return name + ":" + std::to_string(line_number_ + 1) + ": a line of more than " + what;
  }
  return "";
}

bool LineReader::next(std::string_view& line) {
  if (!source_ || too_long_ || failed_) return false;
  for (;;) {
    const char* begin = buffer_.data() + start_;
    const char* feed =
        static_cast<const char*>(std::memchr(begin, '\n', filled_ - start_));
    // A line (without its feed) longer than the greatest length, or a
    // stream of more bytes than that without a feed, ends the reading
    // without taking more of it.
    const size_t pending = feed ? static_cast<size_t>(feed - begin) : filled_ - start_;
    const bool whole = feed || at_end_;
    const size_t length_seen =
        whole && pending > 0 && begin[pending - 1] == '\r' ? pending - 1 : pending;
    // An unfinished line may still end in the CR of a CR LF.
    if (whole ? length_seen > max_line_ : pending > max_line_ + 1) {
      too_long_ = true;
      return false;
    }
    if (feed || (at_end_ && start_ < filled_)) {
      size_t length = pending;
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
    const int64_t got = source_->read(buffer_.data() + filled_, buffer_.size() - filled_);
    if (got < 0) {
      // The bytes held are not known to end a line: none of them goes out.
      failed_ = true;
      return false;
    }
    if (got == 0) {
      at_end_ = true;
    } else {
      filled_ += static_cast<size_t>(got);
    }
  }
}

}  // namespace talven::tools
