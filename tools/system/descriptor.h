// An open file or directory of a System, closed by that System when its
// owner goes.
//
// Every descriptor the tool opens comes from a System (system/system.h):
// on POSIX systems it is the system's file descriptor; on Windows the C
// library's (io.h), made from the handle of a file opened the way the tool
// opens its files there: shared for reading, writing and deleting, so that
// another program may rename or replace it meanwhile, as on POSIX systems;
// in a test's in-memory system a number of its own.
#ifndef TALVEN_TOOLS_SYSTEM_DESCRIPTOR_H_
#define TALVEN_TOOLS_SYSTEM_DESCRIPTOR_H_

namespace talven::tools {

class System;

class Descriptor {
 public:
  Descriptor() = default;
  // Takes `fd` of `system` (or -1 for none) to close.
  Descriptor(System& system, int fd) : system_(&system), fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : system_(other.system_), fd_(other.fd_) {
    other.fd_ = -1;
  }
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }

  // The descriptor, or -1 when none is held.
  int get() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }

  // Closes the one held (no effect when none is).
  void reset();

  // Gives the descriptor up without closing it; returns it (-1 when none
  // was held).
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  System* system_ = nullptr;
  int fd_ = -1;
};

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_SYSTEM_DESCRIPTOR_H_
