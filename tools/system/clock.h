// Today's date from the system clock, for the imports, which judge
// licences by it when a dump does not give its own date.  The imports take
// the date as a value, so their tests fix it; only the command line asks
// the clock.
#ifndef TALVEN_TOOLS_IO_TODAY_H_
#define TALVEN_TOOLS_IO_TODAY_H_

#include <cstdint>
#include <string>

namespace talven::tools {

// Today's date in the local time zone as YYYYMMDD (20260902 for
// September 2, 2026); 0 when the system cannot give it.
uint32_t local_date();

// `seconds` after 1970 as a UTC date and time, "2024-01-08 10:31:02 UTC";
// "N s after 1970" when the system cannot give one.
std::string utc_time_text(int64_t seconds);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_IO_TODAY_H_
