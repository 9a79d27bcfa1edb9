// Today's date as the system gives it.
#ifndef TALVEN_PLATFORM_CLOCK_H_
#define TALVEN_PLATFORM_CLOCK_H_

#include <cstdint>

namespace talven {

// The year of the system date in the local time zone (for example 2026),
// read afresh on every call; 0 when the system cannot give one.
int16_t local_year();

}  // namespace talven

#endif  // TALVEN_PLATFORM_CLOCK_H_
