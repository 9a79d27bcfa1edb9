#include "io/today.h"

#include <ctime>

namespace talven::tools {

uint32_t local_date() {
  const std::time_t now = std::time(nullptr);
  std::tm local;
  if (localtime_r(&now, &local) == nullptr) return 0;
  return static_cast<uint32_t>((local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 +
                               local.tm_mday);
}

std::string utc_time_text(int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm utc;
  char text[32];
  if (gmtime_r(&time, &utc) == nullptr || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc) == 0) {
    return std::to_string(seconds) + " s after 1970";
  }
  return text;
}

}  // namespace talven::tools
