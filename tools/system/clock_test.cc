// The clock: a UTC time of day in the local time zone, whichever side of
// UTC it lies, and a time after 1970 as a UTC date.
#include "system/real_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "testing/installation.h"

namespace talven::tools {
namespace {

TEST(LocalMinuteOfUtc, FollowsTheZoneAcrossMidnight) {
  const char* saved = std::getenv("TZ");
  const std::string before = saved != nullptr ? saved : "";
  struct Case {
    const char* zone;
    int utc, local;
  } cases[] = {
      {"UTC0", 600, 600},
      {"XXX-05:30", 600, 930},  // 5 h 30 min east of UTC
      {"XXX+08", 600, 120},
      {"XXX+11", 600, 1380},    // the day before
      {"XXX-14", 1380, 780},    // the day after
  };
  RealSystem system;
  for (const Case& c : cases) {
    testing::set_environment("TZ", c.zone);
    tzset();
    EXPECT_EQ(system.local_minute_of_utc(c.utc), c.local) << c.zone;
  }
  testing::set_environment("TZ", saved != nullptr ? before.c_str() : nullptr);
  tzset();
}

// The dates of the calendar written from the seconds alone, as the C
// library's gmtime gives them, leap days and the years before 1970 too
// (which the Windows C library cannot give).
TEST(UtcTimeText, WritesTheCalendarDate) {
  const struct {
    int64_t seconds;
    const char* text;
  } cases[] = {
      {0, "1970-01-01 00:00:00 UTC"},
      {1704709862, "2024-01-08 10:31:02 UTC"},
      {951782400, "2000-02-29 00:00:00 UTC"},   // a leap day of a 400th year
      {4107542399, "2100-02-28 23:59:59 UTC"},  // 2100 has no leap day
      {-1, "1969-12-31 23:59:59 UTC"},
  };
  for (const auto& c : cases) EXPECT_EQ(utc_time_text(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace talven::tools
