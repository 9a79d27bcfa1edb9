// A UTC time of day in the local time zone, whichever side of UTC it lies.
#include "io/local_time.h"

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
  for (const Case& c : cases) {
    testing::set_environment("TZ", c.zone);
    tzset();
    EXPECT_EQ(local_minute_of_utc(c.utc), c.local) << c.zone;
  }
  testing::set_environment("TZ", saved != nullptr ? before.c_str() : nullptr);
  tzset();
}

}  // namespace
}  // namespace talven::tools
