#include "records/record_lines.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "base/decimal.h"

namespace talven::tools {

namespace {

constexpr size_t kWindow = size_t{1} << 20;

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
      spill_(std::move(other.spill_)),
      system_(other.system_),
      spill_dir_(std::move(other.spill_dir_)) {
  other.spilled_ = 0;
  other.files_.assign(1, std::string());
  window_.clear();
}

RecordLines& RecordLines::operator=(RecordLines&& other) noexcept {
  if (this != &other) {
    memory_limit_ = other.memory_limit_;
    entries_ = std::move(other.entries_);
    files_ = std::move(other.files_);
    memory_ = std::move(other.memory_);
    spilled_ = other.spilled_;
    spill_ = std::move(other.spill_);
    system_ = other.system_;
    spill_dir_ = std::move(other.spill_dir_);
    window_.clear();
    window_start_ = 0;
    other.spilled_ = 0;
    other.files_.assign(1, std::string());
  }
  return *this;
}

RecordLines::~RecordLines() = default;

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
  std::string error;
  if (system_ == nullptr) {
    throw std::runtime_error("cannot make a temporary file: no system was given to make it with");
  }
  if (!spill_.is_open() && !spill_.open_where_possible(*system_, spill_dir_, &error)) {
    throw std::runtime_error(error);
  }
  if (!spill_.append(memory_.data(), memory_.size(), &error)) throw std::runtime_error(error);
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
      if (!spill_.read_at(e.offset, scratch.data(), scratch.size())) {
        throw std::runtime_error("cannot read a temporary file back");
      }
      return scratch;
    }
    const uint64_t length = std::min<uint64_t>(kWindow, spilled_ - e.offset);
    window_.resize(static_cast<size_t>(std::max<uint64_t>(length, e.length)));
    if (!spill_.read_at(e.offset, window_.data(), window_.size())) {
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
  if (!spill_.read_at(e.offset, text.data(), text.size())) {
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


}  // namespace talven::tools
