// The temporaries of the running write, removed when an interrupt ends the
// tool.
//
// SIGINT, SIGTERM and SIGHUP remove every temporary tracked here (files
// first, then directories) and end the process as the signal would; a
// signal that was ignored when the handlers were installed stays ignored.
// Whatever kills the tool otherwise, the next write removes the leftovers
// (commit/temporaries.h).  A signal handler can reach only what is stored
// where it finds it without allocating, so the paths are kept in a fixed
// table, the one piece of state of the tool that no object owns: at most
// kMaxTracked paths of fewer than kMaxTrackedPath bytes; a path past those
// limits is not tracked (and is left to the next write).
#ifndef TALVEN_TOOLS_COMMIT_INTERRUPTS_H_
#define TALVEN_TOOLS_COMMIT_INTERRUPTS_H_

#include <cstddef>
#include <string>

namespace talven::tools {

constexpr int kMaxTracked = 64;
constexpr size_t kMaxTrackedPath = 4096;

enum class Temporary { kFile, kDirectory };

// Installs the handlers, once per process.
void install_interrupt_handlers();

// Tracks the temporary `path`, removed on an interrupt.
void track_temporary(const std::string& path, Temporary kind);

// Stops tracking `path` (it was removed, or switched into place).
void untrack_temporary(const std::string& path);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_COMMIT_INTERRUPTS_H_
