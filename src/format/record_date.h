// The day-of-year dates of a callbook record.
//
// A record keeps each date in five characters: the year within its century
// (two characters) and the day of the year (three characters, 1 is January
// 1).  Leap years are judged on the two-digit year itself, so 00 is a leap
// year whatever century it later lands in.  The display turns a date field
// into month and day with these rules, and the importers write the day
// numbers with them, so a date written is the date printed.
#ifndef TALVEN_FORMAT_RECORD_DATE_H_
#define TALVEN_FORMAT_RECORD_DATE_H_

#include <cstdint>
#include <string>

namespace talven {

// The month and day of a day number.
struct MonthDay {
  int16_t month;
  int16_t day;
};

// Days of month m (1 to 12) of two-digit year `year`: February has 29 when
// `is_leap_year(year)`.
int month_length(int16_t year, int month);

// True when `year` is divisible by 400, or by 4 and not by 100.  Applied to
// the two-digit year, this makes 00, 04, ... 96 leap years.
bool is_leap_year(int16_t year);

// Places day number `day_number` of two-digit year `year`.  The day number
// is taken as an unsigned 16-bit value, so a negative one counts as a large
// one.  Returns month 1 day 0 for day number 0; month m and day 1..31 for a
// day inside the year; month 13 day 0 for a day number past the year's last
// day (365, or 366 when `is_leap_year(year)`) and for every negative one.
MonthDay month_and_day(int16_t year, int16_t day_number);

// The five-character field YYDDD of day `day` of month `month` of the
// four-digit year `year`, the day number counted with `month_length` on
// the two-digit year, so that `month_and_day` gives the month and day
// back.  Requires 1 <= month <= 12 and 1 <= day <= 31, year >= 0.
std::string date_field(int year, int month, int day);

}  // namespace talven

#endif  // TALVEN_FORMAT_RECORD_DATE_H_
