// The temporaries of the running write, removed when an interrupt ends the
// tool.
//
// SIGINT, SIGTERM, SIGHUP and SIGQUIT remove every temporary tracked here
// (files first, then directories) and end the process as the signal would;
// a signal that was ignored when the handlers were installed stays
// ignored.  While the files of a write are switched in, the signals that
// end a process are held off (`InterruptsHeld`): the write finishes its
// switches or puts them back, and only then does the signal take effect.
// On Windows the console's events do the same: Ctrl-C, Ctrl-Break, the
// console closed, logoff and shutdown (the process then ends with status
// 130 for Ctrl-C and Ctrl-Break, as a shell reports SIGINT), and they are
// held off alike.  A temporary still open there is deleted when the
// process has closed it, and a directory that still holds one stays for
// the next write to remove.
// Whatever kills the tool otherwise, the next write removes the leftovers
// (system/temporaries.h).  The tool reaches all of this through its System
// (system/system.h), whose real one forwards here.  A signal handler can reach only what is stored
// where it finds it without allocating, so the paths are kept in a fixed
// table, the one piece of state of the tool that no object owns: at most
// kMaxTracked paths of fewer than kMaxTrackedPath bytes; a path past those
// limits is not tracked (and is left to the next write).
#ifndef TALVEN_TOOLS_SYSTEM_INTERRUPTS_H_
#define TALVEN_TOOLS_SYSTEM_INTERRUPTS_H_

#include <cstddef>
#include <memory>
#include <string>

#include "system/system.h"

namespace talven::tools {

constexpr int kMaxTracked = 64;
constexpr size_t kMaxTrackedPath = 4096;

// Installs the handlers, once per process.
void install_interrupt_handlers();

// Tracks the temporary `path`, removed on an interrupt.
void track_temporary(const std::string& path, Temporary kind);

// Stops tracking `path` (it was removed, or switched into place).
void untrack_temporary(const std::string& path);

// Removes every tracked temporary, files first: what the handlers do.  It
// allocates nothing and calls only what a signal handler may.
void remove_tracked_temporaries();

// Removes the file (or, `directory`, the empty directory) `path`, as a
// signal handler may: the system's own call.
void remove_tracked_entry(const char* path, bool directory);

// Holds off, while it lives, every signal whose default ends the process
// and that another process sends (INT, TERM, HUP, QUIT, ALRM, USR1, USR2,
// VTALRM, PROF, XCPU, XFSZ; on Windows every console event): one that
// comes meanwhile waits, and takes effect when the object is destroyed.
// SIGKILL (on Windows, TerminateProcess) cannot be held off.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

  // The number of a held-off signal that came since, or 0 when none did
  // (on Windows the console event's number plus one).
  int pending() const;

 private:
  struct Mask;
  std::unique_ptr<Mask> saved_;
};

// "SIGTERM", "SIGINT", ...: the name of signal `signal_number`, as
// pending() gives it (on Windows "Ctrl-C", "Ctrl-Break", ...).
std::string signal_name(int signal_number);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_SYSTEM_INTERRUPTS_H_
