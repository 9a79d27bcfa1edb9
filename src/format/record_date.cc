/*
 * Converts between day-of-year numbers and calendar days by walking one set of month lengths both
 * ways: month_and_day subtracts them, date_field adds them up.
 */
#include "format/record_date.h"

#include <cstdio>

namespace talven {

namespace {

// Month lengths by month number; entry 0 is never read.
constexpr int kMonthLength[13] = {0, 31, 28, 31, 30, 31, 30,
                                  31, 31, 30, 31, 30, 31};

}  // namespace

int month_length(int16_t year, int month) {
  return month == 2 && is_leap_year(year) ? 29 : kMonthLength[month];
}

bool is_leap_year(int16_t year) {
  if (year % 400 == 0) return true;
  if (year % 100 == 0) return false;
  return year % 4 == 0;
}

MonthDay month_and_day(int16_t year, int16_t day_number) {
  // -1 becomes 65535, far more than the 366 days the loop can take off, so it runs out at month
  // 13.
  uint16_t remaining = static_cast<uint16_t>(day_number);
  for (int16_t month = 1; month <= 12; ++month) {
    const uint16_t length = static_cast<uint16_t>(month_length(year, month));
    if (remaining <= length) {
      return {month, static_cast<int16_t>(remaining)};
    }
    remaining = static_cast<uint16_t>(remaining - length);
  }
  return {13, 0};
}

std::string date_field(int year, int month, int day) {
  // 2100 becomes 0, a leap year here, so March 1 is 31 + 29 + 1 = 61.
  const int16_t yy = static_cast<int16_t>(year % 100);
  int number = day;
  for (int m = 1; m < month; ++m) number += month_length(yy, m);
  char text[8];
  std::snprintf(text, sizeof text, "%02d%03d", yy, number);
  return text;
}

}  // namespace talven
