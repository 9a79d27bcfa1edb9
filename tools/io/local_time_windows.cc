#include "io/local_time.h"

#include <ctime>

namespace talven::tools {

int local_minute_of_utc(int utc_minute) {
  // The C library's zone (TZ when it is set, otherwise the system's): its
  // distance east of UTC from now as both clocks show it.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  std::tm utc{};
  if (localtime_s(&local, &now) != 0 || gmtime_s(&utc, &now) != 0) return utc_minute;
  int days = local.tm_yday - utc.tm_yday;
  if (days > 1 || days < -1) days = local.tm_year > utc.tm_year ? 1 : -1;  // a new year
  constexpr long kDay = 24 * 60;
  const long east = days * kDay + (local.tm_hour - utc.tm_hour) * 60L + (local.tm_min - utc.tm_min);
  return static_cast<int>(((utc_minute + east) % kDay + kDay) % kDay);
}

}  // namespace talven::tools
