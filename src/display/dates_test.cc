#include "display/dates.h"

#include <gtest/gtest.h>

#include <string>

namespace talven {
namespace {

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
    const int16_t today = static_cast<int16_t>(c.today);
    EXPECT_EQ(century_backward(c.yy, today), c.backward) << c.today << " " << c.yy;
    EXPECT_EQ(century_forward(c.yy, today), c.forward) << c.today << " " << c.yy;
  }
}

}  // namespace
}  // namespace talven
