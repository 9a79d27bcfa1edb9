#include "platform/clock.h"

#include <ctime>

namespace talven {

int16_t local_year() {
  const std::time_t now = std::time(nullptr);
  std::tm local;
  if (localtime_r(&now, &local) == nullptr) return 0;
  return static_cast<int16_t>(local.tm_year + 1900);
}

}  // namespace talven
