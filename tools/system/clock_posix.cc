// The POSIX system's clock (system/real_system.h).
#include <ctime>

#include "system/real_system.h"

namespace talven::tools {

int64_t RealSystem::now() { return static_cast<int64_t>(std::time(nullptr)); }

// Only the difference between two readings has a meaning: the starting point is arbitrary, and
// setting the wall clock does not move it.
double RealSystem::monotonic_seconds() {
  struct timespec at;
  clock_gettime(CLOCK_MONOTONIC, &at);
  return static_cast<double>(at.tv_sec) + static_cast<double>(at.tv_nsec) / 1e9;
}

uint32_t RealSystem::local_date_at(int64_t seconds) {
  const std::time_t at = static_cast<std::time_t>(seconds);
  std::tm local;
  if (localtime_r(&at, &local) == nullptr) return 0;
  // tm_year counts from 1900 and tm_mon from 0: 126, 8 and 2 give 20260902.
  return static_cast<uint32_t>((local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 +
                               local.tm_mday);
}

// Failure is nullopt because 0 is a real offset, that of UTC itself.
std::optional<int64_t> RealSystem::minutes_east_of_utc(int64_t seconds) {
  const std::time_t at = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (localtime_r(&at, &local) == nullptr) return std::nullopt;
  return static_cast<int64_t>(local.tm_gmtoff / 60);
}

}  // namespace talven::tools
