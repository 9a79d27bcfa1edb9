/*
 * Reads a time of day from its text, writes it back with two digits each, and makes the default
 * one from a minute count in UTC.
 */
#include "system/daily_time.h"

#include <algorithm>
#include <cstdio>

#include "base/ascii.h"

namespace talven::tools {

namespace {

std::string two_digits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

}  // namespace

std::optional<DailyTime> parse_daily_time(std::string_view text) {
  bool utc = false;
  if (text.ends_with(" UTC")) {
    utc = true;
    text.remove_suffix(4);
  }
  const size_t colon = text.find(':');
  // "7:05" has its colon at 1 and size 4; "10:5" has it at 2 and needs size 5.
  if (colon == std::string_view::npos || colon == 0 || colon > 2 ||
      text.size() != colon + 3) {
    return std::nullopt;
  }
  int parts[2] = {0, 0};
  for (size_t i = 0; i < text.size(); ++i) {
    if (i == colon) continue;
    if (!is_ascii_digit(text[i])) return std::nullopt;
    int& part = parts[i < colon ? 0 : 1];
    part = part * 10 + (text[i] - '0');
  }
  if (parts[0] > 23 || parts[1] > 59) return std::nullopt;
  return DailyTime{parts[0], parts[1], utc};
}

std::string daily_time_text(DailyTime time) {
  return two_digits(time.hour) + ":" + two_digits(time.minute) + (time.utc ? " UTC" : "");
}

DailyTime default_daily_time(int minute) {
  // A minute out of range is clamped: 119 gives 719, which is 11 h 59 min.
  const int at = 10 * 60 + std::clamp(minute, 0, 119);
  return DailyTime{at / 60, at % 60, true};
}

}  // namespace talven::tools
