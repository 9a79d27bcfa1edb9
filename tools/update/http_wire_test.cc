#include "update/http_wire.h"

#include <gtest/gtest.h>

namespace talven::tools {
namespace {

using std::chrono::milliseconds;

// The low-speed limit of a wire without one of its own, on a clock of its
// own: 1,024 bytes a second over windows of 2 seconds.
TEST(StallWatch, AWindowThatBringsTooLittleIsTooSlow) {
  const WireClock::time_point start{};
  const auto at = [start](int ms) { return start + milliseconds(ms); };

  // A trickle of 2 bytes a second is too slow when its first window ends.
  StallWatch trickle(2, 1024, start);
  EXPECT_FALSE(trickle.came(2, at(1000)));
  EXPECT_EQ(trickle.silence_ms(at(1000)), 1000);
  EXPECT_FALSE(trickle.came(2, at(1999)));
  EXPECT_TRUE(trickle.came(2, at(2000)));

  // Enough in each window: never too slow, and the next window starts
  // where the last one was seen to end.
  StallWatch steady(2, 1024, start);
  for (int second = 1; second <= 10; ++second) {
    EXPECT_FALSE(steady.came(1024, at(second * 1000))) << second;
  }
  // A window that brought enough already lets a silence run to the end of
  // the next one.
  StallWatch burst(2, 1024, start);
  EXPECT_FALSE(burst.came(4096, at(500)));
  EXPECT_EQ(burst.silence_ms(at(500)), 3500);
  EXPECT_FALSE(burst.came(0, at(2100)));
  EXPECT_EQ(burst.silence_ms(at(2100)), 2000);
  EXPECT_TRUE(burst.came(0, at(4100)));

  // A silence from the start: too slow at the window's end, never sooner.
  StallWatch silent(3, 1024, start);
  EXPECT_EQ(silent.silence_ms(start), 3000);
  EXPECT_FALSE(silent.came(0, at(2999)));
  EXPECT_TRUE(silent.came(0, at(3000)));
  EXPECT_EQ(silent.silence_ms(at(5000)), 1);
}

}  // namespace
}  // namespace talven::tools
