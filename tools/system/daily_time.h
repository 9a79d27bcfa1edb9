// The time of day of an installation's daily update, as update.conf keeps
// it ("time = 06:30", "time = 10:47 UTC") and the schedulers take it.
#ifndef TALVEN_TOOLS_SYSTEM_DAILY_TIME_H_
#define TALVEN_TOOLS_SYSTEM_DAILY_TIME_H_

#include <optional>
#include <string>
#include <string_view>

namespace talven::tools {

// A time of day, local time or UTC.
struct DailyTime {
  int hour = 0;      // 0 to 23
  int minute = 0;    // 0 to 59
  bool utc = false;  // UTC rather than local time
  friend bool operator==(const DailyTime&, const DailyTime&) = default;
};

// "HH:MM" (one or two digits of hours 0 to 23, two of minutes), local
// time, or the same followed by " UTC", as a DailyTime; nullopt for
// anything else.
std::optional<DailyTime> parse_daily_time(std::string_view text);

// `time` as parse_daily_time takes it, two digits each: "06:05",
// "10:47 UTC".
std::string daily_time_text(DailyTime time);

// The default moment of an installation's update: minute `minute` (0 to
// 119, the caller's random pick) of the two hours from 10:00 UTC.
DailyTime default_daily_time(int minute);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_SYSTEM_DAILY_TIME_H_
