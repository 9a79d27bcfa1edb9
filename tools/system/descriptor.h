// An open file descriptor that is closed with its owner, and the opening
// of a file as one.
//
// On Windows a descriptor is the C library's (io.h), made from the
// system's handle of a file that was opened the way the book tool opens
// its files there: shared for reading, writing and deleting, so that
// another program may rename or replace it meanwhile, as on POSIX systems.
#ifndef TALVEN_TOOLS_IO_DESCRIPTOR_H_
#define TALVEN_TOOLS_IO_DESCRIPTOR_H_

#include <string>

namespace talven::tools {

// Opens the file or directory `path` for reading.  Returns the descriptor,
// or -1 with errno set when it cannot be opened.
int open_for_reading(const std::string& path);

class Descriptor {
 public:
  Descriptor() = default;
  // Takes `fd` (or -1 for none) to close.
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }

  // The descriptor, or -1 when none is held.
  int get() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }

  // Closes the one held and takes `fd` instead.
  void reset(int fd = -1);

  // Gives the descriptor up without closing it; returns it (-1 when none
  // was held).
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_IO_DESCRIPTOR_H_
