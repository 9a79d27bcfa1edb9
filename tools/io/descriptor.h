// An open file descriptor that is closed with its owner.
#ifndef TALVEN_TOOLS_IO_DESCRIPTOR_H_
#define TALVEN_TOOLS_IO_DESCRIPTOR_H_

namespace talven::tools {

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
