// The day-of-year dates of a callbook record.
//
// A record keeps each date in five characters: the year within its century
// (two characters) and the day of the year (three characters, 1 is January
// 1), each a decimal number read the C-library way.  The century is not
// stored; it is chosen from today's year, backward (the latest year ending
// in those two digits that is not after this year) for the first two dates
// of a record and forward (the earliest that is not before this year) for
// the third.  Leap years are judged on the two-digit year itself, so 00 is a
// leap year whatever century it later lands in.
#ifndef TALVEN_DISPLAY_DATES_H_
#define TALVEN_DISPLAY_DATES_H_

#include <cstdint>
#include <string_view>

namespace talven {

// One date of a record.  `year` is the two-digit year as read (the display
// replaces it with the four-digit year); `month` runs from 1 to 12, or is 13
// for a day number past the end of the year (or a negative one); `day` runs
// from 0 to 31.
struct RecordDate {
  int16_t year = 0;
  int16_t month = 1;
  int16_t day = 0;
};

// The month and day of a day number.
struct MonthDay {
  int16_t month;
  int16_t day;
};

// Reads a date field: the first two characters are the year text, the next
// three the day text, a text cut short by the end of the field counts as
// ending there, and everything after the fifth character is ignored.  Each
// text is read as a signed decimal (white space, sign, digits; no digits
// reads as 0).  Returns the two-digit year with the month and day that
// `month_and_day` gives for it.
RecordDate parse_date(std::string_view field);

// Places day number `day_number` of two-digit year `year`.  The day number
// is taken as an unsigned 16-bit value, so a negative one counts as a large
// one.  Returns month 1 day 0 for day number 0; month m and day 1..31 for a
// day inside the year; month 13 day 0 for a day number past the year's last
// day (365, or 366 when `is_leap_year(year)`) and for every negative one.
MonthDay month_and_day(int16_t year, int16_t day_number);

// True when `year` is divisible by 400, or by 4 and not by 100.  Applied to
// the two-digit year, this makes 00, 04, ... 96 leap years.
bool is_leap_year(int16_t year);

// The four-digit year for a two-digit year in a past date: with today's
// year Y, century C = Y / 100 and R = Y % 100, returns (C - 1) * 100 + yy
// when yy is greater than R (both as unsigned 16-bit values), else
// C * 100 + yy.
int16_t century_backward(int16_t yy);

// The four-digit year for a two-digit year in a future date: returns
// (C + 1) * 100 + yy when yy is less than R (both as unsigned 16-bit
// values), else C * 100 + yy.
int16_t century_forward(int16_t yy);

// Today's year as the century rules see it: the year set for testing when
// one is set, otherwise the year of the local system date, read afresh on
// every call.
int16_t today_year();

// Makes `today_year` return `year` from now on; 0 returns it to the system
// clock.
void set_today_year_for_testing(int year);

}  // namespace talven

#endif  // TALVEN_DISPLAY_DATES_H_
