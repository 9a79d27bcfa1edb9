#include "io/deadline.h"

#include "base/text.h"

namespace talven::tools {

Deadline Deadline::after(System& system, int64_t seconds) {
  return Deadline{system.monotonic_seconds() + static_cast<double>(seconds), seconds};
}

bool Deadline::passed(System& system) const {
  return at > 0 && system.monotonic_seconds() >= at;
}

std::string Deadline::words() const {
  return "the time limit of " + with_commas(seconds) + " seconds for the whole update ran out";
}

}  // namespace talven::tools
