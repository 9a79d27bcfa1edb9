/*
 * Closes the descriptor held before taking another's, and empties the source, so that a number has
 * one closing owner.
 */
#include "system/descriptor.h"

#include "system/system.h"

namespace talven::tools {

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
  if (this != &other) {
    reset();
    system_ = other.system_;
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void Descriptor::reset() {
  if (fd_ >= 0 && system_ != nullptr) system_->close(fd_);
  fd_ = -1;
}

}  // namespace talven::tools
