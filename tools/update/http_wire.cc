#include "update/http_wire.h"

#include <algorithm>

namespace talven::tools {

StallWatch::StallWatch(int stall_seconds, int64_t low_speed_bytes, WireClock::time_point start)
    : window_(std::chrono::seconds(std::max(stall_seconds, 1))),
      floor_(low_speed_bytes * std::max(stall_seconds, 1)),
      window_start_(start) {}

bool StallWatch::came(int64_t bytes, WireClock::time_point now) {
  window_bytes_ += bytes;
  if (now - window_start_ < window_) return false;
  if (window_bytes_ < floor_) return true;
  window_start_ = now;
  window_bytes_ = 0;
  return false;
}

int64_t StallWatch::silence_ms(WireClock::time_point now) const {
  WireClock::time_point end = window_start_ + window_;
  if (window_bytes_ >= floor_) end += window_;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
  return std::max<int64_t>(left.count(), 1);
}

}  // namespace talven::tools
