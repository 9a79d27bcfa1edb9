// Exclusive locks between the tool's writers: taken without waiting, and
// held until the lock goes out of scope or the process ends (a killed
// writer's lock goes with it).
//
// On POSIX systems a lock is flock on a descriptor of the file or
// directory.  Windows has no lock on a directory, so there a lock is a
// semaphore of one that every process names by the file's identity (its
// volume's serial number and its file index): held by one process at a
// time, a second take from the same process included, and gone with the
// last process that has it open.
#ifndef TALVEN_TOOLS_COMMIT_LOCK_H_
#define TALVEN_TOOLS_COMMIT_LOCK_H_

#include <string>

#include "io/descriptor.h"
#include "platform/file.h"

namespace talven::tools {

class Lock {
 public:
  enum class Taken {
    kHeld,    // this process holds it now
    kBusy,    // another process holds it
    kFailed,  // it could not be opened or locked; see `error`
  };

  Lock() = default;
  Lock(Lock&& other) noexcept : handle_(other.handle_) { other.handle_ = kNoHandle; }
  Lock& operator=(Lock&& other) noexcept;
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  ~Lock() { release(); }

  // Locks the directory `dir`.  On kFailed, `error` says "cannot open the
  // directory DIR: reason".
  Taken lock_directory(const std::string& dir, std::string* error);

  // Locks the file open as `fd` (a lock file, which the lock keeps open),
  // named `path` in messages.  A closed `fd` is kFailed with `error` as it
  // is.  On kFailed, `error` says "cannot lock PATH: reason".
  Taken lock_open_file(Descriptor fd, const std::string& path, std::string* error);

  // Locks the file or directory that `path` names (never a link's target).
  // On kFailed, `error` says "cannot open PATH: reason" or "cannot lock
  // PATH: reason".
  Taken lock_existing(const std::string& path, std::string* error);

  bool held() const { return handle_ != kNoHandle; }

  // Lets go of the lock (no effect when none is held).
  void release();

 private:
  NativeHandle handle_ = kNoHandle;  // a locked descriptor, or the semaphore
};

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_COMMIT_LOCK_H_
