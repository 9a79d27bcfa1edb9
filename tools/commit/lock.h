// Exclusive locks between the tool's writers: taken without waiting, and
// held until the lock goes out of scope or the process ends (a killed
// writer's lock goes with it).
#ifndef TALVEN_TOOLS_COMMIT_LOCK_H_
#define TALVEN_TOOLS_COMMIT_LOCK_H_

#include <string>

#include "io/descriptor.h"

namespace talven::tools {

class Lock {
 public:
  enum class Taken {
    kHeld,    // this process holds it now
    kBusy,    // another process holds it
    kFailed,  // it could not be opened or locked; see `error`
  };

  // Locks the directory `dir`.  On kFailed, `error` says "cannot open the
  // directory DIR: reason".
  Taken lock_directory(const std::string& dir, std::string* error);

  // Locks the file open as `fd` (a lock file, which the lock keeps open),
  // named `path` in messages.  A closed `fd` is kFailed with `error` as it
  // is.  On kFailed, `error` says "cannot lock PATH: reason".
  Taken lock_open_file(Descriptor fd, const std::string& path, std::string* error);

  bool held() const { return fd_.is_open(); }

 private:
  Taken take(int fd, const std::string& path, std::string* error);
  Descriptor fd_;
};

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_COMMIT_LOCK_H_
