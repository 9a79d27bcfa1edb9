// Progress on standard error while a long step runs, and the table of
// counts and the skipped lines an import prints when it ends.
#ifndef TALVEN_TOOLS_IO_PROGRESS_H_
#define TALVEN_TOOLS_IO_PROGRESS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace talven::tools {

// True when standard error is a terminal, so progress may be shown there.
bool stderr_is_terminal();

// "\rtalven-book: LABEL 45%" on standard error while `enabled`; the command
// line enables it only when standard error is a terminal.
struct Progress {
  bool enabled = false;
  std::string label;
  int shown = -1;
  // Begins a step; nothing is shown until its first update.
  void start(std::string new_label);
  // Shows `done` of `total` as a percentage when it has changed.
  void update(int64_t done, int64_t total);
  // Ends the step's line.
  void finish();
};

// One row of an import's table of counts on standard error: the label, then
// `count` with thousands separated by commas, right-aligned.
void print_count_row(const char* label, int64_t count);

// The lines an import skipped: how many, and "FILE:LINE: why" for the
// first kListed of them, so that a damaged file of a million lines does
// not flood the terminal.
struct ListedLines {
  static constexpr size_t kListed = 100;
  int64_t count = 0;
  std::vector<std::string> listed;
  // Counts a line, and lists it while fewer than kListed are.
  void add(const std::string& file, int64_t line, const std::string& why);
  // Prints "PREFIX: FILE:LINE: why" for each line listed, then, when some
  // were not, "PREFIX: N more NOUN not listed", to standard error.
  void print(const char* prefix, const char* noun) const;
};

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_IO_PROGRESS_H_
