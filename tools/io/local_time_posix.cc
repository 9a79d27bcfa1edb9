#include "io/local_time.h"

#include <ctime>

namespace talven::tools {

int local_minute_of_utc(int utc_minute) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return utc_minute;
  constexpr long kDay = 24 * 60;
  const long east = local.tm_gmtoff / 60;  // minutes east of UTC
  return static_cast<int>(((utc_minute + east) % kDay + kDay) % kDay);
}

}  // namespace talven::tools
