// The time of day of the daily update: what update.conf and --time take,
// written back as they are read.
#include "system/daily_time.h"

#include <gtest/gtest.h>

namespace talven::tools {
namespace {

TEST(DailyTime, ReadAndWrittenAsUpdateConfKeepsThem) {
  // In the rows with `ok` false the other fields are not compared.
  struct Case {
    const char* text;
    bool ok;
    int hour, minute;
    bool utc;
  } cases[] = {{"10:30", true, 10, 30, false},   {"0:00", true, 0, 0, false},
               {"23:59", true, 23, 59, false},   {"7:05", true, 7, 5, false},
               {"10:47 UTC", true, 10, 47, true}, {"10:47 utc", false, 0, 0, false},
               {"10:47UTC", false, 0, 0, false}, {" UTC", false, 0, 0, false},
               {"24:00", false, 0, 0, false},    {"10:60", false, 0, 0, false},
               {"10:5", false, 0, 0, false},     {"1030", false, 0, 0, false},
               {":30", false, 0, 0, false},      {"100:30", false, 0, 0, false},
               {"a0:30", false, 0, 0, false},    {"", false, 0, 0, false}};
  for (const Case& c : cases) {
    const std::optional<DailyTime> time = parse_daily_time(c.text);
    EXPECT_EQ(time.has_value(), c.ok) << c.text;
    // A wrong has_value is already reported above; the check keeps an empty optional from being
    // dereferenced.
    if (time && c.ok) {
      EXPECT_EQ(*time, (DailyTime{c.hour, c.minute, c.utc})) << c.text;
      // Written as it is read back.
      EXPECT_EQ(parse_daily_time(daily_time_text(*time)), time) << c.text;
    }
  }
  // The loop compares times, so "7:05" passes there though it is written "07:05"; the zero in
  // front is checked here.
  EXPECT_EQ(daily_time_text(DailyTime{7, 5, false}), "07:05");
  // Both ends of the two hours: 600 + 0 is 10:00 and 600 + 119 = 719 is 11:59.
  EXPECT_EQ(daily_time_text(default_daily_time(0)), "10:00 UTC");
  EXPECT_EQ(daily_time_text(default_daily_time(119)), "11:59 UTC");
}

}  // namespace
}  // namespace talven::tools
