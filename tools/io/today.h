// Today's date from the system clock, for the imports, which judge
// licences by it when a dump does not give its own date.  The imports take
// the date as a value, so their tests fix it; only the command line asks
// the clock.
#ifndef TALVEN_TOOLS_IO_TODAY_H_
#define TALVEN_TOOLS_IO_TODAY_H_

#include <cstdint>

namespace talven::tools {

// Today's date in the local time zone as YYYYMMDD (20260902 for
// September 2, 2026); 0 when the system cannot give it.
uint32_t local_date();

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_IO_TODAY_H_
