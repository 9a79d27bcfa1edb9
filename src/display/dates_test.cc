#include "display/dates.h"

#include <gtest/gtest.h>

#include <ctime>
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
  EXPECT_FALSE(is_leap_year(100));
  EXPECT_TRUE(is_leap_year(400));
}

TEST(ParseDate, ReadsYearAndDayTextsTheCLibraryWay) {
  struct Case {
    std::string field;
    int16_t year;
    int16_t month;
    int16_t day;
  };
  const Case cases[] = {
      {"95032", 95, 2, 1},
      {"95032XYZ", 95, 2, 1},
      {"95032\n", 95, 2, 1},
      {"95 32", 95, 2, 1},
      {"9532", 95, 2, 1},
      {"95", 95, 1, 0},
      {"9", 9, 1, 0},
      {"", 0, 1, 0},
      {"AB123", 0, 5, 2},     // day 123 of year 00, a leap year
      {"95-01", 95, 13, 0},   // day -1 counts as a large day number
      {"00060", 0, 2, 29},
      {"951234", 95, 5, 3},   // the sixth character is not part of the day
      {"95+32", 95, 2, 1},
      {"-1032", -1, 2, 1},
  };
  for (const Case& c : cases) {
    RecordDate got = parse_date(c.field);
    EXPECT_EQ(got.year, c.year) << "field '" << c.field << "'";
    EXPECT_EQ(got.month, c.month) << "field '" << c.field << "'";
    EXPECT_EQ(got.day, c.day) << "field '" << c.field << "'";
  }
}

TEST(CenturyRules, PlaceTheTwoDigitYearAroundTodaysYear) {
  struct Case {
    int today;
    int16_t yy;
    int16_t backward;
    int16_t forward;
  };
  const Case cases[] = {
      {1995, 0, 1900, 2000},  {1995, 5, 1905, 2005},  {1995, 40, 1940, 2040},
      {1995, 95, 1995, 1995}, {1995, 97, 1897, 1997}, {2000, 0, 2000, 2000},
      {2000, 97, 1997, 2097}, {2024, 0, 2000, 2100},  {2024, 5, 2005, 2105},
      {2024, 97, 1997, 2097}, {2024, 24, 2024, 2024},
      // A negative two-digit year is a large unsigned one: above every R,
      // below none.
      {2024, -1, 1899, 1999},
  };
  for (const Case& c : cases) {
    set_today_year_for_testing(c.today);
    EXPECT_EQ(century_backward(c.yy), c.backward) << c.today << " " << c.yy;
    EXPECT_EQ(century_forward(c.yy), c.forward) << c.today << " " << c.yy;
  }
  set_today_year_for_testing(0);
}

TEST(CenturyRules, TodaysYearComesFromTheClockUnlessSet) {
  set_today_year_for_testing(1995);
  EXPECT_EQ(today_year(), 1995);
  set_today_year_for_testing(0);
  std::time_t now = std::time(nullptr);
  EXPECT_EQ(today_year(), std::localtime(&now)->tm_year + 1900);
}

}  // namespace
}  // namespace talven
