// Other programs the tool starts and waits for: systemctl, to enable the
// timer that `schedule` writes.
#ifndef TALVEN_TOOLS_IO_CHILD_PROCESS_H_
#define TALVEN_TOOLS_IO_CHILD_PROCESS_H_

#include <string>
#include <vector>

namespace talven::tools {

struct ChildResult {
  bool started = false;  // false: `output` says why it could not start
  int status = -1;       // its exit status; -1 when it was killed or not started
  std::string output;    // what it wrote to standard output and standard error
};

// Runs `argv` (argv[0] a path, or a name looked up along PATH) with this
// process's environment and standard input from /dev/null, and waits for
// it to end.  Its standard output and standard error are collected, in the
// order written, into `output`.
ChildResult run_child(const std::vector<std::string>& argv);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_IO_CHILD_PROCESS_H_
