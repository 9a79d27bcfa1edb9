#include "records/line_sorter.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace talven::tools {

namespace {

// A line in a run: its key, the text's length, the file and line it came
// from, then the text.
constexpr size_t kHeader = sizeof(SortKey) + 2 + 2 + 4;

void put_header(std::string& out, const SortKey& key, uint16_t length, uint16_t file,
                uint32_t line) {
  char header[kHeader];
  std::memcpy(header, key.data(), key.size());
  std::memcpy(header + 8, &length, 2);
  std::memcpy(header + 10, &file, 2);
  std::memcpy(header + 12, &line, 4);
  out.append(header, kHeader);
}

// Reads one run back in order, through a buffer of its own.
class RunReader {
 public:
  RunReader(const SpillFile& spill, uint64_t start, uint64_t bytes, size_t buffer)
      : spill_(spill), next_(start), end_(start + bytes), buffer_size_(buffer) {}

  // Moves to the run's next line; false at its end.
  bool advance() {
    at_ += taken_;
    taken_ = 0;
    if (!fill(kHeader)) return false;
    const char* header = buffer_.data() + at_;
    std::memcpy(key_.data(), header, key_.size());
    uint16_t length;
    std::memcpy(&length, header + 8, 2);
    std::memcpy(&file_, header + 10, 2);
    std::memcpy(&line_, header + 12, 4);
    if (!fill(kHeader + length)) throw std::runtime_error("a temporary file was cut short");
    text_ = std::string_view(buffer_.data() + at_ + kHeader, length);
    taken_ = kHeader + length;
    return true;
  }

  const SortKey& key() const { return key_; }
  SortedLine line() const { return {key_, text_, file_, line_}; }

 private:
  // Makes `need` bytes from `at_` on readable; false when the run ends
  // before its first one.
  bool fill(size_t need) {
    if (buffer_.size() - at_ >= need) return true;
    buffer_.erase(0, at_);
    at_ = 0;
    // Each pass reads one piece more, or ends.
    while (buffer_.size() < need && next_ < end_) {
      const size_t piece =
          static_cast<size_t>(std::min<uint64_t>(std::max(buffer_size_, need), end_ - next_));
      const size_t old = buffer_.size();
      buffer_.resize(old + piece);
      if (!spill_.read_at(next_, buffer_.data() + old, piece)) {
        throw std::runtime_error("cannot read a temporary file back");
      }
      next_ += piece;
    }
    return buffer_.size() >= need;
  }

  const SpillFile& spill_;
  uint64_t next_;
  uint64_t end_;
  size_t buffer_size_;
  std::string buffer_;
  size_t at_ = 0;
  size_t taken_ = 0;
  SortKey key_{};
  uint16_t file_ = 0;
  uint32_t line_ = 0;
  std::string_view text_;
};

}  // namespace

int compare_keys(const SortKey& a, const SortKey& b) {
  return std::memcmp(a.data(), b.data(), a.size());
}

LineSorter::LineSorter(size_t memory_limit) : memory_limit_(memory_limit) {}

void LineSorter::add(const SortKey& key, std::string_view text, uint16_t file, uint32_t line) {
  if (text.size() > 65535) throw std::length_error("line too long to sort");
  if (held_text_.size() + held_.size() * sizeof(Held) >= memory_limit_) {
    sort_held();
    spill_held();
  }
  held_.push_back({key, static_cast<uint32_t>(held_.size()),
                   static_cast<uint32_t>(held_text_.size()), static_cast<uint16_t>(text.size()),
                   file, line});
  held_text_.append(text);
  ++count_;
}

void LineSorter::sort_held() {
  // The place a line was added in breaks ties, so the order is stable.
  std::sort(held_.begin(), held_.end(), [](const Held& a, const Held& b) {
    const int c = compare_keys(a.key, b.key);
    return c != 0 ? c < 0 : a.place < b.place;
  });
}

void LineSorter::spill_held() {
  std::string error;
  if (system_ == nullptr) {
    throw std::runtime_error("cannot make a temporary file: no system was given to make it with");
  }
  if (!spill_.is_open() && !spill_.open_where_possible(*system_, spill_dir_, &error)) {
    throw std::runtime_error(error);
  }
  Run run{spilled_, 0};
  std::string out;
  const auto flush = [&] {
    if (!spill_.append(out.data(), out.size(), &error)) throw std::runtime_error(error);
    run.bytes += out.size();
    out.clear();
  };
  for (const Held& h : held_) {
    put_header(out, h.key, h.length, h.file, h.line);
    out.append(held_text_, h.offset, h.length);
    if (out.size() >= (size_t{1} << 20)) flush();
  }
  flush();
  spilled_ += run.bytes;
  runs_.push_back(run);
  held_.clear();
  held_text_.clear();
}

void LineSorter::finish() {
  if (finished_) return;
  sort_held();
  if (!runs_.empty() && !held_.empty()) spill_held();
  finished_ = true;
}

void LineSorter::merge(const std::function<void(const SortedLine&)>& each) const {
  if (runs_.empty()) {
    for (const Held& h : held_) {
      each({h.key, std::string_view(held_text_).substr(h.offset, h.length), h.file, h.line});
    }
    return;
  }
  // Every run read through a buffer of its share of 32 MiB (64 KiB to
  // 1 MiB), so many runs still take little memory.
  const size_t buffer =
      std::clamp<size_t>((size_t{32} << 20) / runs_.size(), size_t{64} << 10, size_t{1} << 20);
  std::vector<RunReader> readers;
  readers.reserve(runs_.size());
  for (const Run& run : runs_) readers.emplace_back(spill_, run.start, run.bytes, buffer);
  // A heap of the runs by their next line, the earlier run first among
  // equal keys: lines of one key come back in the order they were added,
  // as every run holds lines added after those of the runs before it.
  const auto after = [&](size_t a, size_t b) {
    const int c = compare_keys(readers[a].key(), readers[b].key());
    return c != 0 ? c > 0 : a > b;
  };
  std::vector<size_t> heap;
  for (size_t i = 0; i < readers.size(); ++i) {
    if (readers[i].advance()) heap.push_back(i);
  }
  std::make_heap(heap.begin(), heap.end(), after);
  // Each pass hands out one line and moves its run on.
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), after);
    const size_t run = heap.back();
    each(readers[run].line());
    if (readers[run].advance()) {
      std::push_heap(heap.begin(), heap.end(), after);
    } else {
      heap.pop_back();
    }
  }
}

}  // namespace talven::tools
