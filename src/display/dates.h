// Reading a record's day-of-year dates and placing them in their century.
//
// A date field holds the year within its century (two characters) and the
// day of the year (three characters), each a decimal number read the
// C-library way; format/record_date.h turns the day number into month and
// day.  The century is not stored; it is chosen from today's year, backward
// (the latest year ending in those two digits that is not after this year)
// for the first two dates of a record and forward (the earliest that is not
// before this year) for the third.
#ifndef TALVEN_DISPLAY_DATES_H_
#define TALVEN_DISPLAY_DATES_H_

#include <cstdint>
#include <functional>
#include <string_view>

namespace talven {

// Today's year, asked afresh for every date a record shows: the run hands
// the system's local year (platform/clock.h), a test any year it likes.
using YearClock = std::function<int16_t()>;

// One date of a record.  `year` is the two-digit year as read (the display
// replaces it with the four-digit year); `month` runs from 1 to 12, or is 13
// for a day number past the end of the year (or a negative one); `day` runs
// from 0 to 31.
struct RecordDate {
  int16_t year = 0;
  int16_t month = 1;
  int16_t day = 0;
};

// Reads a date field: the first two characters are the year text, the next
// three the day text, a text cut short by the end of the field counts as
// ending there, and everything after the fifth character is ignored.  Each
// text is read as a signed decimal (white space, sign, digits; no digits
// reads as 0).  Returns the two-digit year with the month and day that
// `month_and_day` gives for it.
RecordDate parse_date(std::string_view field);

// The four-digit year for a two-digit year in a past date: with today's
// year Y, century C = Y / 100 and R = Y % 100, returns (C - 1) * 100 + yy
// when yy is greater than R (both as unsigned 16-bit values), else
// C * 100 + yy.
int16_t century_backward(int16_t yy, int16_t today);

// The four-digit year for a two-digit year in a future date: returns
// (C + 1) * 100 + yy when yy is less than R (both as unsigned 16-bit
// values), else C * 100 + yy.
int16_t century_forward(int16_t yy, int16_t today);

}  // namespace talven

#endif  // TALVEN_DISPLAY_DATES_H_
