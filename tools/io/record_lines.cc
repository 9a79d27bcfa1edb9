#include "io/record_lines.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "base/decimal.h"

namespace talven::tools {

namespace {

constexpr size_t kWindow = size_t{1} << 20;

// Reads exactly `count` bytes at `offset`; false on a short or failed read.
bool read_exactly(int fd, uint64_t offset, char* buffer, size_t count) {
  while (count > 0) {
    const ssize_t got = pread(fd, buffer, count, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    buffer += got;
    offset += static_cast<uint64_t>(got);
    count -= static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

RecordLines::RecordLines(size_t memory_limit) : memory_limit_(memory_limit) {
  files_.emplace_back();
}

RecordLines::RecordLines(std::vector<RecordLine> lines) : RecordLines() {
  for (const RecordLine& line : lines) push_back(line);
}

RecordLines::RecordLines(RecordLines&& other) noexcept
    : memory_limit_(other.memory_limit_),
      entries_(std::move(other.entries_)),
      files_(std::move(other.files_)),
      memory_(std::move(other.memory_)),
      spilled_(other.spilled_),
      spill_fd_(other.spill_fd_),
      spill_dir_(std::move(other.spill_dir_)) {
  other.spill_fd_ = -1;
  other.spilled_ = 0;
  other.files_.assign(1, std::string());
  window_.clear();
}

RecordLines& RecordLines::operator=(RecordLines&& other) noexcept {
  if (this != &other) {
    if (spill_fd_ >= 0) close(spill_fd_);
    memory_limit_ = other.memory_limit_;
    entries_ = std::move(other.entries_);
    files_ = std::move(other.files_);
    memory_ = std::move(other.memory_);
    spilled_ = other.spilled_;
    spill_fd_ = other.spill_fd_;
    spill_dir_ = std::move(other.spill_dir_);
    window_.clear();
    window_start_ = 0;
    other.spill_fd_ = -1;
    other.spilled_ = 0;
    other.files_.assign(1, std::string());
  }
  return *this;
}

RecordLines::~RecordLines() {
  if (spill_fd_ >= 0) close(spill_fd_);
}

uint16_t RecordLines::origin_file(const std::string& name) {
  for (size_t i = 1; i < files_.size(); ++i) {
    if (files_[i] == name) return static_cast<uint16_t>(i);
  }
  if (files_.size() >= 65535) return 0;
  files_.push_back(name);
  return static_cast<uint16_t>(files_.size() - 1);
}

void RecordLines::append_text(std::string_view text, Entry& entry) {
  if (text.size() > 65535) throw std::length_error("record line too long to keep");
  entry.offset = spilled_ + memory_.size();
  entry.length = static_cast<uint16_t>(text.size());
  memory_.append(text);
  if (memory_.size() >= memory_limit_) spill();
}

void RecordLines::add(std::string_view text, uint16_t file, uint32_t line) {
  Entry entry{0, line, file, 0};
  append_text(text, entry);
  entries_.push_back(entry);
}

void RecordLines::push_back(const RecordLine& line) {
  const size_t colon = line.origin.rfind(':');
  std::optional<uint64_t> number;
  if (colon != std::string::npos) {
    number = parse_unsigned(std::string_view(line.origin).substr(colon + 1));
  }
  if (number && *number <= UINT32_MAX) {
    add(line.text, origin_file(line.origin.substr(0, colon)),
        static_cast<uint32_t>(*number));
  } else {
    add(line.text, line.origin.empty() ? 0 : origin_file(line.origin), 0);
  }
}

void RecordLines::spill() {
  if (spill_fd_ < 0) {
    std::string dir = spill_dir_;
    if (dir.empty()) {
      const char* tmp = std::getenv("TMPDIR");
      dir = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    }
    // An unnamed file: nothing is left behind however the process ends.
    spill_fd_ = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (spill_fd_ < 0) {
      std::string pattern = dir + "/.talven-book-spill-XXXXXX";
      std::vector<char> name(pattern.begin(), pattern.end());
      name.push_back('\0');
      spill_fd_ = mkostemp(name.data(), O_CLOEXEC);
      if (spill_fd_ >= 0) unlink(name.data());
    }
    if (spill_fd_ < 0) {
      throw std::runtime_error("cannot make a temporary file in " + dir + ": " +
                               std::strerror(errno));
    }
  }
  const char* data = memory_.data();
  size_t left = memory_.size();
  while (left > 0) {
    const ssize_t put = write(spill_fd_, data, left);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      throw std::runtime_error(std::string("cannot write a temporary file: ") +
                               std::strerror(errno));
    }
    data += put;
    left -= static_cast<size_t>(put);
  }
  spilled_ += memory_.size();
  memory_.clear();
}

std::string_view RecordLines::view(size_t i, std::string& scratch) const {
  const Entry& e = entries_[i];
  if (e.offset >= spilled_) {
    return std::string_view(memory_).substr(e.offset - spilled_, e.length);
  }
  // In the spill: from the window when it holds the text.  A text that
  // follows the one read before (lines read in the order they were added)
  // starts a new window, so they cost one read per window; any other is
  // read alone.
  const bool in_window =
      e.offset >= window_start_ && e.offset + e.length <= window_start_ + window_.size();
  const bool follows = e.offset == next_offset_;
  next_offset_ = e.offset + e.length;
  if (!in_window) {
    if (!follows) {
      scratch.resize(e.length);
      if (!read_exactly(spill_fd_, e.offset, scratch.data(), scratch.size())) {
        throw std::runtime_error("cannot read a temporary file back");
      }
      return scratch;
    }
    const uint64_t length = std::min<uint64_t>(kWindow, spilled_ - e.offset);
    window_.resize(static_cast<size_t>(std::max<uint64_t>(length, e.length)));
    if (!read_exactly(spill_fd_, e.offset, window_.data(), window_.size())) {
      throw std::runtime_error("cannot read a temporary file back");
    }
    window_start_ = e.offset;
  }
  return std::string_view(window_).substr(e.offset - window_start_, e.length);
}

std::string RecordLines::text(size_t i) const {
  const Entry& e = entries_[i];
  if (e.offset >= spilled_) return memory_.substr(e.offset - spilled_, e.length);
  std::string text(e.length, '\0');
  if (!read_exactly(spill_fd_, e.offset, text.data(), text.size())) {
    throw std::runtime_error("cannot read a temporary file back");
  }
  return text;
}

std::string RecordLines::origin(size_t i) const {
  const Entry& e = entries_[i];
  if (e.file == 0) return "";
  if (e.line == 0) return files_[e.file];
  return files_[e.file] + ":" + std::to_string(e.line);
}

void RecordLines::set_text(size_t i, std::string_view text) {
  append_text(text, entries_[i]);
}

void RecordLines::reorder(const std::vector<uint32_t>& order) {
  std::vector<Entry> sorted;
  sorted.reserve(order.size());
  for (uint32_t from : order) sorted.push_back(entries_[from]);
  entries_ = std::move(sorted);
}

}  // namespace talven::tools
