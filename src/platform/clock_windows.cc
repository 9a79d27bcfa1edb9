#include "platform/clock.h"

#include <ctime>

namespace talven {

int16_t local_year() {
  // The C library's local time: the zone of the TZ variable when it is
  // set, otherwise the system's time zone.
  const std::time_t now = std::time(nullptr);
  std::tm local;
  if (localtime_s(&local, &now) != 0) return 0;
  return static_cast<int16_t>(local.tm_year + 1900);
}

}  // namespace talven
