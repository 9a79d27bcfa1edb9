// Exclusive locks between the tool's writers: taken without waiting, and
// held until the lock goes out of scope or the process ends (a killed
// writer's lock goes with it).
//
// On POSIX systems a lock is flock on a descriptor of the file or
// directory.  Windows has no lock on a directory, so there a lock is a
// semaphore of one that every process names by the file's identity (its
// volume's serial number and its file index): held by one process at a
// time, a second take from the same process included, and gone with the
// last process that has it open.  Both are the System's
// (system/real_system.h); a Lock keeps the System it was taken from.
#ifndef TALVEN_TOOLS_SYSTEM_LOCK_H_
#define TALVEN_TOOLS_SYSTEM_LOCK_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "system/descriptor.h"
#include "system/system.h"

namespace talven::tools {

class Lock {
 public:
  enum class Taken {
    kHeld,    // this process holds it now
    kBusy,    // another process holds it
    kFailed,  // it could not be opened or locked; see `error`
  };

  Lock() = default;
  Lock(Lock&& other) noexcept : system_(other.system_), handle_(other.handle_) {
    other.handle_ = kNone;
  }
  Lock& operator=(Lock&& other) noexcept;
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  ~Lock() { release(); }

  // Locks the directory `dir`.  On kFailed, `error` says "cannot open the
  // directory DIR: reason" or "cannot lock DIR: reason".
  Taken lock_directory(System& system, const std::string& dir, std::string* error);

  // Locks the file open as `fd` (a lock file, which the lock keeps open),
  // named `path` in messages.  A closed `fd` is kFailed with `error` as it
  // is.  On kFailed, `error` says "cannot lock PATH: reason".
  Taken lock_open_file(System& system, Descriptor fd, const std::string& path,
                       std::string* error);

  // Locks the file or directory that `path` names (never a link's target).
  // On kFailed, `error` says "cannot open PATH: reason" or "cannot lock
  // PATH: reason".
  Taken lock_existing(System& system, const std::string& path, std::string* error);

  // Locks the entry `name` of the held directory `dir` ("." for `dir`
  // itself), never through a link and never waiting on a FIFO.  On
  // kFailed, `error` says "cannot open DIR/NAME: reason" or "cannot lock
  // DIR/NAME: reason".
  Taken lock_at(System& system, const DirectoryHandle& dir, std::string_view name,
                std::string* error);

  bool held() const { return handle_ != kNone; }

  // Lets go of the lock (no effect when none is held).
  void release();

 private:
  static constexpr intptr_t kNone = -1;
  Taken taken(System& system, LockTaken result, intptr_t handle, const std::string& path,
              const char* cannot_open, std::string* error);
  System* system_ = nullptr;
  intptr_t handle_ = kNone;  // the System's handle of the lock
};

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_SYSTEM_LOCK_H_
