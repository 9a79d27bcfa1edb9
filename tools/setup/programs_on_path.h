// Whether a shell finds the installed programs by their names, and the
// lines that put them there.
//
// init's next steps, and the commands a user goes on with, name talven
// and talven-book by their bare names, which a shell looks up along PATH.
// After `cmake --install build --prefix ~/.local`, say, ~/.local/bin is
// often not on PATH yet (a Debian login puts it there only when it was
// there at the login): init tells so, and prints the line that puts the
// programs' directory first on PATH in the shell the user runs, and where
// to keep it.  The programs are talven-book as it runs and the talven
// beside it (an installation's bin directory; in a build tree, the
// directory above).
//
// Calling sequence: programs_on_path, then, when !all_found(),
// path_lines(found, SHELL) for the lines to print (path_advice gives the
// commands among them).
#ifndef TALVEN_TOOLS_SETUP_PROGRAMS_ON_PATH_H_
#define TALVEN_TOOLS_SETUP_PROGRAMS_ON_PATH_H_

#include <string>
#include <vector>

#include "system/system.h"

namespace talven::tools {

// One of the two programs and what a shell finds by its name.
struct ProgramOnPath {
  std::string name;   // "talven-book", "talven"
  std::string path;   // the program itself; "" when there is none to look for
  // What System::find_program finds by `name` along PATH: "" for nothing.
  std::string found;
  // `found` is `path` (the same file, links followed).
  bool same = false;
};

struct ProgramsOnPath {
  ProgramOnPath tool;    // talven-book
  ProgramOnPath program; // talven (path "" where none stands beside the tool)
  // The directories to put on PATH: talven-book's, then talven's where
  // that is another (a build tree).
  std::vector<std::string> dirs;
  // True when the shell finds both by their names as these files (a
  // program with no path is not asked for).
  bool all_found() const { return tool.same && (program.path.empty() || program.same); }
};

// What PATH gives for talven-book, which runs as `tool_path` (an absolute
// path), and for the talven beside it: talven (talven.exe beside a
// talven-book.exe) in the same directory, else in the directory above it.
ProgramsOnPath programs_on_path(System& system, const std::string& tool_path);

// The commands that put `dirs` first on PATH, in their order, for the
// shell the user runs.
struct PathAdvice {
  // For the shell running now, one command a line (on Windows one for
  // PowerShell and one for cmd, each after the shell's name).
  std::vector<std::string> now;
  // How to keep it for every new shell: one sentence, without a full
  // stop at its end.
  std::string keep;
};

// The advice for `dirs` and `shell`, the value of SHELL ("/bin/bash"; ""
// when unset): on POSIX systems the form of sh, bash, zsh, fish, csh or
// tcsh by the shell's name, sh's for any other; on Windows, whose shells
// no variable names, the forms of PowerShell and cmd.
PathAdvice path_advice(const std::vector<std::string>& dirs, const std::string& shell);

// The lines init prints where !found.all_found(): what the shell finds,
// then the advice (`shell` as path_advice takes it).
std::vector<std::string> path_lines(const ProgramsOnPath& found, const std::string& shell);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_SETUP_PROGRAMS_ON_PATH_H_
