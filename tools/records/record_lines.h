// The lines of one book as a build takes them, kept compactly.
//
// An import of the US licence dump makes about 1.5 million record lines of
// some 120 bytes each; held as strings they would take several times the
// memory of a small computer.  RecordLines keeps every line's text one
// after another in one block, and once the block passes its limit moves it
// on to an unlinked temporary file (the spill), so only a fixed part stays
// in memory: per line 16 bytes (where its text is and where it came from).
// The spill vanishes with the process, whatever ends it.
#ifndef TALVEN_TOOLS_RECORDS_RECORD_LINES_H_
#define TALVEN_TOOLS_RECORDS_RECORD_LINES_H_

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "io/spill_file.h"

namespace talven::tools {

// One record line, without its line end.  `origin` names where it came
// from ("us.txt:12") and starts every message about it; when it is empty
// the messages say "US book record 12" (the line's place, counted from 1).
struct RecordLine {
  std::string text;
  std::string origin;
};

class RecordLines {
 public:
  // Texts past `memory_limit` bytes go to the spill.
  explicit RecordLines(size_t memory_limit = size_t{32} << 20);
  RecordLines(std::vector<RecordLine> lines);  // NOLINT: a list converts
  RecordLines(RecordLines&& other) noexcept;
  RecordLines& operator=(RecordLines&& other) noexcept;
  RecordLines(const RecordLines&) = delete;
  RecordLines& operator=(const RecordLines&) = delete;
  ~RecordLines();

  // The system the spill is made with, and the directory it is made in
  // (by default TMPDIR or /tmp); an import sets the installation's, which
  // has room for the book anyway.  Lines past `memory_limit` need a system
  // (without one the spill throws std::runtime_error).
  void spill_in(System& system, std::string directory = std::string()) {
    system_ = &system;
    spill_dir_ = std::move(directory);
  }

  // Registers a file lines come from and returns its number for `add`
  // (0 is "no file").
  uint16_t origin_file(const std::string& name);

  // Appends a line of file `file` (from origin_file, or 0), line `line`.
  // Requires text.size() < 65536.
  void add(std::string_view text, uint16_t file, uint32_t line);

  // Appends a line whose origin is a text: "NAME:N" is file NAME, line N;
  // any other text is a file of that name, without a line.
  void push_back(const RecordLine& line);

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  // The text of line i.  Throws std::runtime_error when the spill cannot
  // be read back.
  std::string text(size_t i) const;
  // Where line i came from: "NAME:N", "NAME", or "" for no file.
  std::string origin(size_t i) const;
  // Line i as a RecordLine.
  RecordLine operator[](size_t i) const { return {text(i), origin(i)}; }

  // Calls `each(i, text)` for every line in order; the view is valid
  // during the call.  The lines are read from the spill in large pieces.
  template <typename Each>
  void for_each(Each each) const {
    std::string piece;
    for (size_t i = 0; i < entries_.size(); ++i) each(i, view(i, piece));
  }

  // The same, with where line i came from: `each(i, text, file, line)`,
  // `file` numbered as origin_file numbers them (0: none) and `line` its
  // line (0: none).
  template <typename Each>
  void for_each_record(Each each) const {
    std::string piece;
    for (size_t i = 0; i < entries_.size(); ++i) {
      each(i, view(i, piece), entries_[i].file, entries_[i].line);
    }
  }

  // The name of file number `file` (from origin_file; "" for 0).
  const std::string& file_name(uint16_t file) const { return files_[file]; }

  // Reading line by line, for range-for loops over small sets.
  class const_iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = RecordLine;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = RecordLine;

    const_iterator(const RecordLines* lines, size_t i) : lines_(lines), i_(i) {}
    RecordLine operator*() const { return (*lines_)[i_]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++i_;
      return before;
    }
    bool operator==(const const_iterator& other) const { return i_ == other.i_; }

   private:
    const RecordLines* lines_;
    size_t i_;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, entries_.size()}; }

 private:
  struct Entry {
    uint64_t offset;  // of the text in the store (spill, then memory)
    uint32_t line;
    uint16_t file;
    uint16_t length;
  };

  // The text of line i, read into `scratch` when it lies in the spill.
  std::string_view view(size_t i, std::string& scratch) const;
  void append_text(std::string_view text, Entry& entry);
  void spill();

  size_t memory_limit_;
  std::vector<Entry> entries_;
  std::vector<std::string> files_;  // files_[0] is "no file"
  std::string memory_;     // the store from byte `spilled_` on
  uint64_t spilled_ = 0;   // bytes of the store in the spill
  SpillFile spill_;
  System* system_ = nullptr;
  std::string spill_dir_;
  // The last piece of the spill read back, for reading in order.
  mutable std::string window_;
  mutable uint64_t window_start_ = 0;
  mutable uint64_t next_offset_ = 0;  // where the text after the last one read starts
};

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_RECORDS_RECORD_LINES_H_
