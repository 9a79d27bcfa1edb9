// Sorting more lines than memory holds: the lines of a book, by their key.
//
// A build takes the lines of a book one at a time, each with a key of
// eight bytes, in which the book's order is the order of their unsigned
// bytes, and where it came from.  They are kept in memory up to a
// limit; past it, the lines held are sorted and written out as one sorted
// run to an unnamed temporary file (io/spill_file.h), and the next run
// begins.  Reading them back merges the runs, so memory stays within the
// limit (and a small buffer per run) however many lines there are: the
// build's memory does not grow with its input.  The order is stable:
// lines with equal keys come back in the order they were added.
#ifndef TALVEN_TOOLS_RECORDS_LINE_SORTER_H_
#define TALVEN_TOOLS_RECORDS_LINE_SORTER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "io/spill_file.h"

namespace talven::tools {

// A line's key: bytes whose order, compared as unsigned bytes from the
// first on, is the order of the lines.
using SortKey = std::array<char, 8>;

// Negative when `a` sorts before `b`, 0 when they are equal, positive
// after.
int compare_keys(const SortKey& a, const SortKey& b);

// One line as it comes back: its key, its text and where it came from
// (`file` as RecordLines::origin_file numbers files, `line` its line).
struct SortedLine {
  const SortKey& key;
  std::string_view text;
  uint16_t file;
  uint32_t line;
};

class LineSorter {
 public:
  // Runs are made when the lines held take more than `memory_limit` bytes
  // (24 bytes a line besides its text).
  explicit LineSorter(size_t memory_limit = size_t{48} << 20);
  LineSorter(const LineSorter&) = delete;
  LineSorter& operator=(const LineSorter&) = delete;

  // The system the runs are written with, and the directory they are
  // written in (by default TMPDIR or /tmp); a build sets the
  // installation's, which has room for the book anyway.  Lines past
  // `memory_limit` need a system (without one a spill throws
  // std::runtime_error).
  void spill_in(System& system, std::string directory = std::string()) {
    system_ = &system;
    spill_dir_ = std::move(directory);
  }

  // Adds a line.  Requires text.size() < 65536, and no `add` after
  // `finish`.  Throws std::runtime_error when a run cannot be written.
  void add(const SortKey& key, std::string_view text, uint16_t file, uint32_t line);

  // Ends the adding: sorts the lines held.  Throws as `add`.
  void finish();

  // The lines added.
  int64_t size() const { return count_; }

  // Calls `each(line)` for every line in the order, lines of equal keys in
  // the order added; the views are valid during the call.  Requires
  // `finish`; may be called again.  Throws std::runtime_error when a run
  // cannot be read back.
  void merge(const std::function<void(const SortedLine&)>& each) const;

 private:
  struct Held {
    SortKey key;
    uint32_t place;   // the lines added before it in this run
    uint32_t offset;  // of the text in held_text_
    uint16_t length;
    uint16_t file;
    uint32_t line;
  };
  struct Run {
    uint64_t start = 0;  // in the spill
    uint64_t bytes = 0;
  };
  void sort_held();
  void spill_held();

  size_t memory_limit_;
  System* system_ = nullptr;
  std::string spill_dir_;
  std::vector<Held> held_;
  std::string held_text_;
  std::vector<Run> runs_;
  SpillFile spill_;
  uint64_t spilled_ = 0;
  int64_t count_ = 0;
  bool finished_ = false;
};

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_RECORDS_LINE_SORTER_H_
