#include "base/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/decimal.h"

namespace talven {
namespace {

TEST(WithCommas, GroupsOfThreeDigits) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0"},           {999, "999"},         {1000, "1,000"},
      {1234567, "1,234,567"}, {-1234, "-1,234"}, {-100, "-100"},
      {INT64_MIN, "-9,223,372,036,854,775,808"},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(with_commas(n), text) << n;
}

TEST(Quoted, StopsAtAZeroByteAndHidesControlBytes) {
  EXPECT_EQ(in_quotes("K3ABC"), "\"K3ABC\"");
  EXPECT_EQ(in_quotes(std::string("AB\0CD", 5)), "\"AB\"");
  EXPECT_EQ(in_quotes("A\tB\r\n"), "\"A?B??\"");
  EXPECT_EQ(in_quotes("\xc3\xa9"), "\"\xc3\xa9\"");
}

TEST(TrimBlanks, SpacesAndTabsAtBothEnds) {
  EXPECT_EQ(trim_blanks(" \t A B \t"), "A B");
  EXPECT_EQ(trim_blanks("   "), "");
  EXPECT_EQ(trim_blanks("\nA\n"), "\nA\n");
}

TEST(ParseInRange, DigitsOnlyWithinTheBounds) {
  struct Case {
    const char* text;
    int64_t low, high;
    std::optional<int64_t> value;
  } cases[] = {
      {"42", 1, 100, 42},       {"1", 1, 100, 1},         {"100", 1, 100, 100},
      {"0", 1, 100, {}},        {"101", 1, 100, {}},      {"", 0, 9, {}},
      {"-1", 0, 9, {}},         {"+1", 0, 9, {}},         {" 1", 0, 9, {}},
      {"1x", 0, 9, {}},         {"99999999999999999999999", 0, INT64_MAX, {}},
      {"9223372036854775807", 0, INT64_MAX, INT64_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_in_range(c.text, c.low, c.high), c.value) << c.text;
  }
  EXPECT_EQ(parse_unsigned("18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(parse_unsigned("18446744073709551616"), std::nullopt);
}

}  // namespace
}  // namespace talven
