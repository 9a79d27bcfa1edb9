// Progress on standard error while a long step runs.
#ifndef TALVEN_TOOLS_IO_PROGRESS_H_
#define TALVEN_TOOLS_IO_PROGRESS_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace talven::tools {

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

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_IO_PROGRESS_H_
