// How long a long step may take: the end of an update's --time-limit,
// which the imports of the update keep to as its downloads do, so that a
// file that is endless work (a gigabyte of blank lines) cannot hold the
// update past it.
#ifndef TALVEN_TOOLS_IO_DEADLINE_H_
#define TALVEN_TOOLS_IO_DEADLINE_H_

#include <cstdint>
#include <string>

#include "system/system.h"

namespace talven::tools {

struct Deadline {
  double at = 0;         // System::monotonic_seconds() at the end; 0: none
  int64_t seconds = 0;   // the limit it ends, for messages

  // The deadline `seconds` from now on `system`'s clock.
  static Deadline after(System& system, int64_t seconds);

  // True when there is one and it has passed.
  bool passed(System& system) const;

  // "the time limit of N seconds for the whole update ran out".
  std::string words() const;
};

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_IO_DEADLINE_H_
