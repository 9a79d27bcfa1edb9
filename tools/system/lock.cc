#include "commit/lock.h"

namespace talven::tools {

// Taking and letting go are the system's (lock_posix.cc, lock_windows.cc).

Lock& Lock::operator=(Lock&& other) noexcept {
  if (this != &other) {
    release();
    handle_ = other.handle_;
    other.handle_ = kNoHandle;
  }
  return *this;
}

}  // namespace talven::tools
