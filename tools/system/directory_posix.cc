#include "io/descriptor.h"

#include <fcntl.h>

namespace talven::tools {

int open_for_reading(const std::string& path) {
  return open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

}  // namespace talven::tools
