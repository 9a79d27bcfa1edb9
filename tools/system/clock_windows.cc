#include "io/today.h"

#include <ctime>

namespace talven::tools {

uint32_t local_date() {
  // The C library's local time: the zone of TZ when it is set, otherwise
  // the system's.
  const std::time_t now = std::time(nullptr);
  std::tm local;
  if (localtime_s(&local, &now) != 0) return 0;
  return static_cast<uint32_t>((local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 +
                               local.tm_mday);
}

std::string utc_time_text(int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm utc;
  char text[32];
  if (gmtime_s(&utc, &time) != 0 || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc) == 0) {
    return std::to_string(seconds) + " s after 1970";
  }
  return text;
}

}  // namespace talven::tools
