// The Windows system's clock (system/real_system.h): the C library's
// local time, in the zone of TZ when it is set, otherwise the system's.
#include <windows.h>

#include <ctime>

#include "system/real_system.h"

namespace talven::tools {

int64_t RealSystem::now() { return static_cast<int64_t>(std::time(nullptr)); }

double RealSystem::monotonic_seconds() {
  LARGE_INTEGER frequency;
  LARGE_INTEGER count;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&count);
  return static_cast<double>(count.QuadPart) / static_cast<double>(frequency.QuadPart);
}

uint32_t RealSystem::local_date_at(int64_t seconds) {
  const std::time_t at = static_cast<std::time_t>(seconds);
  std::tm local;
  if (localtime_s(&local, &at) != 0) return 0;
  return static_cast<uint32_t>((local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 +
                               local.tm_mday);
}

std::optional<int64_t> RealSystem::minutes_east_of_utc(int64_t seconds) {
  // The distance east of UTC from the moment as both clocks show it.
  const std::time_t at = static_cast<std::time_t>(seconds);
  std::tm local{};
  std::tm utc{};
  if (localtime_s(&local, &at) != 0 || gmtime_s(&utc, &at) != 0) return std::nullopt;
  int days = local.tm_yday - utc.tm_yday;
  if (days > 1 || days < -1) days = local.tm_year > utc.tm_year ? 1 : -1;  // a new year
  return static_cast<int64_t>(days) * 24 * 60 + (local.tm_hour - utc.tm_hour) * 60 +
         (local.tm_min - utc.tm_min);
}

}  // namespace talven::tools
