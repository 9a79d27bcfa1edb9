#include "base/decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace talven {
namespace {

constexpr int64_t kBound = int64_t{1} << 62;

TEST(ReadDecimal, ReadsTheCLibraryWay) {
  struct Case {
    std::string text;
    size_t max;
    int64_t value;
  } cases[] = {
      {"  \t\n+42x", 20, 42},  {"-17 3", 20, -17},    {"abc", 20, 0},
      {"", 20, 0},             {"- 5", 20, 0},        {"12345", 3, 123},
      {std::string("9\0" "9", 3), 3, 9},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_decimal(c.text.c_str(), c.max), c.value) << c.text;
  }
}

// Digit runs far past 64 bits are held at 2^62 with either sign; a run
// that once stood just under the bound, so that one more digit would have
// overflowed the multiplication, is among them.
TEST(ReadDecimal, HoldsLongDigitRunsAtTheBound) {
  const std::string near(19, '2');   // 2.2e18 < 2^62, times 10 overflows
  const std::string long_run(60, '9');
  EXPECT_EQ(read_decimal(near.c_str(), 100), 2222222222222222222);
  EXPECT_EQ(read_decimal((near + "2").c_str(), 100), kBound);
  EXPECT_EQ(read_decimal(long_run.c_str(), 100), kBound);
  EXPECT_EQ(read_decimal(("-" + long_run).c_str(), 100), -kBound);
  EXPECT_EQ(read_decimal("4611686018427387904", 100), kBound);
  EXPECT_EQ(read_decimal("4611686018427387903", 100), kBound - 1);
}

}  // namespace
}  // namespace talven
