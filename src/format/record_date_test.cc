/*
 * Checks the day-number arithmetic with tables of cases around month and year ends, then writes
 * dates with date_field and reads them back through month_and_day, so that the two directions are
 * held to the same leap rule.
 */
#include "format/record_date.h"

#include <gtest/gtest.h>

#include <string>

namespace talven {
namespace {

TEST(MonthAndDay, PlacesDayNumbersInTheirMonth) {
  struct Case {
    int16_t year;
    int16_t day_number;
    int16_t month;
    int16_t day;
  };
  // The pairs straddle the boundaries: day 60 is March 1 in 95 but February 29 in 96, and the
  // year's last day moves from 365 to 366.
  const Case cases[] = {
      {95, 1, 1, 1},    {95, 31, 1, 31},  {95, 32, 2, 1},   {95, 59, 2, 28},
      {95, 60, 3, 1},   {96, 60, 2, 29},  {96, 61, 3, 1},   {0, 60, 2, 29},
      {95, 365, 12, 31}, {95, 366, 13, 0}, {96, 366, 12, 31}, {96, 367, 13, 0},
      {95, 0, 1, 0},    {95, 999, 13, 0}, {95, -1, 13, 0},  {95, -365, 13, 0},
  };
  for (const Case& c : cases) {
    MonthDay got = month_and_day(c.year, c.day_number);
    EXPECT_EQ(got.month, c.month) << c.year << "/" << c.day_number;
    EXPECT_EQ(got.day, c.day) << c.year << "/" << c.day_number;
  }
}

TEST(LeapYear, AppliesTheRuleToTheTwoDigitYear) {
  EXPECT_TRUE(is_leap_year(0));
  EXPECT_TRUE(is_leap_year(4));
  EXPECT_TRUE(is_leap_year(96));
  EXPECT_FALSE(is_leap_year(95));
  EXPECT_FALSE(is_leap_year(1));
  // 100 and 400 are no two-digit years; they reach the century rules one by one.
  EXPECT_FALSE(is_leap_year(100));
  EXPECT_TRUE(is_leap_year(400));
}

// A date written with date_field reads back as the date given, with the
// two-digit year's own leap rule: 2100 (00) counts a February 29th.
TEST(DateField, ReadsBackAsTheDateGiven) {
  // The 1999 case sums six whole months: 181 days before July, plus 4, gives 185.
  struct Case {
    int year, month, day;
    const char* field;
  } cases[] = {
      {2024, 1, 1, "24001"},  {2024, 2, 29, "24060"}, {2023, 12, 31, "23365"},
      {2024, 12, 31, "24366"}, {2000, 3, 1, "00061"}, {2100, 3, 1, "00061"},
      {1999, 7, 4, "99185"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(date_field(c.year, c.month, c.day), c.field);
    // Skipping two characters leaves the day number, so "24060" is read as year 24, day 60.
    const MonthDay back = month_and_day(static_cast<int16_t>(c.year % 100),
                                        static_cast<int16_t>(std::stoi(c.field + 2)));
    EXPECT_EQ(back.month, c.month);
    EXPECT_EQ(back.day, c.day);
  }
}

}  // namespace
}  // namespace talven
