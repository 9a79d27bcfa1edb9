#include "display/dates.h"

#include <ctime>

#include "platform/decimal.h"

namespace talven {

namespace {

// Month lengths by month number; entry 0 is never read.
constexpr uint16_t kMonthLength[13] = {0,  31, 28, 31, 30, 31, 30,
                                       31, 31, 30, 31, 30, 31};

int g_test_year = 0;

}  // namespace

RecordDate parse_date(std::string_view field) {
  // The year text is at most two characters and the day text at most three,
  // each cut short where the field ends, so nothing past the field is read.
  std::string_view year_text = field.substr(0, 2);
  std::string_view day_text =
      field.size() > 2 ? field.substr(2, 3) : std::string_view();
  RecordDate date;
  date.year = static_cast<int16_t>(
      read_decimal(year_text.data(), year_text.size()));
  int16_t day_number =
      static_cast<int16_t>(read_decimal(day_text.data(), day_text.size()));
  MonthDay md = month_and_day(date.year, day_number);
  date.month = md.month;
  date.day = md.day;
  return date;
}

MonthDay month_and_day(int16_t year, int16_t day_number) {
  uint16_t remaining = static_cast<uint16_t>(day_number);
  bool leap = is_leap_year(year);
  for (int16_t month = 1; month <= 12; ++month) {
    uint16_t length = kMonthLength[month];
    if (month == 2 && leap) length = 29;
    if (remaining <= length) {
      return {month, static_cast<int16_t>(remaining)};
    }
    remaining = static_cast<uint16_t>(remaining - length);
  }
  return {13, 0};
}

bool is_leap_year(int16_t year) {
  if (year % 400 == 0) return true;
  if (year % 100 == 0) return false;
  return year % 4 == 0;
}

int16_t century_backward(int16_t yy) {
  int16_t today = today_year();
  int century = today / 100;
  uint16_t rest = static_cast<uint16_t>(today % 100);
  if (static_cast<uint16_t>(yy) > rest) --century;
  return static_cast<int16_t>(century * 100 + yy);
}

int16_t century_forward(int16_t yy) {
  int16_t today = today_year();
  int century = today / 100;
  uint16_t rest = static_cast<uint16_t>(today % 100);
  if (static_cast<uint16_t>(yy) < rest) ++century;
  return static_cast<int16_t>(century * 100 + yy);
}

int16_t today_year() {
  if (g_test_year != 0) return static_cast<int16_t>(g_test_year);
  std::time_t now = std::time(nullptr);
  const std::tm* local = std::localtime(&now);
  if (local == nullptr) return 0;
  return static_cast<int16_t>(local->tm_year + 1900);
}

void set_today_year_for_testing(int year) { g_test_year = year; }

}  // namespace talven
