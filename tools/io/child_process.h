// Other programs the tool starts and waits for: systemctl, to enable the
// timer that `schedule` writes, and crontab, to read and replace the
// user's crontab; and the finding of such a program along PATH.
#ifndef TALVEN_TOOLS_IO_CHILD_PROCESS_H_
#define TALVEN_TOOLS_IO_CHILD_PROCESS_H_

#include <string>
#include <string_view>
#include <vector>

namespace talven::tools {

struct ChildResult {
  bool started = false;  // false: `output` says why it could not start
  int status = -1;       // its exit status; -1 when it was killed or not started
  // run_child: what it wrote to standard output and standard error, in the
  // order written.  run_child_fed: its standard output alone.
  std::string output;
  std::string errors;    // run_child_fed: what it wrote to standard error
};

// Runs `argv` (argv[0] a path, or a name looked up along PATH) with this
// process's environment and standard input from /dev/null, and waits for
// it to end.  Its standard output and standard error are collected, in the
// order written, into `output`.
ChildResult run_child(const std::vector<std::string>& argv);

// The same with `input` on its standard input (a file that holds it, so
// the program reads as much of it as it likes, and never blocks this one)
// and its standard error collected apart, into `errors`, for a program
// whose answer and complaints must be told apart (crontab -l prints the
// crontab, or says on standard error that there is none).
ChildResult run_child_fed(const std::vector<std::string>& argv, std::string_view input);

// The system's part of both (child_process_posix.cc, _windows.cc): runs
// `argv` as run_child does when `input` is null, as run_child_fed does
// with *input otherwise.
ChildResult start_child(const std::vector<std::string>& argv, const std::string_view* input);

// Where run_child finds the program `name` along PATH: the path of the
// first file of that name that is executable in a directory PATH names
// (on Windows, as the system looks a program up, ".exe" added to a name
// without an extension); `name` itself when it names a directory too and
// is such a file there; "" when there is none.
std::string find_program(const std::string& name);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_IO_CHILD_PROCESS_H_
