#include "display/dates.h"

#include "base/decimal.h"
#include "format/record_date.h"

namespace talven {

RecordDate parse_date(std::string_view field) {
  // The year text is at most two characters and the day text at most three,
  // each cut short where the field ends, so nothing past the field is read.
  const std::string_view year_text = field.substr(0, 2);
  const std::string_view day_text =
      field.size() > 2 ? field.substr(2, 3) : std::string_view();
  RecordDate date;
  date.year = static_cast<int16_t>(
      read_decimal(year_text.data(), year_text.size()));
  const int16_t day_number =
      static_cast<int16_t>(read_decimal(day_text.data(), day_text.size()));
  const MonthDay md = month_and_day(date.year, day_number);
  date.month = md.month;
  date.day = md.day;
  return date;
}

int16_t century_backward(int16_t yy, int16_t today) {
  int century = today / 100;
  const uint16_t rest = static_cast<uint16_t>(today % 100);
  if (static_cast<uint16_t>(yy) > rest) --century;
  return static_cast<int16_t>(century * 100 + yy);
}

int16_t century_forward(int16_t yy, int16_t today) {
  int century = today / 100;
  const uint16_t rest = static_cast<uint16_t>(today % 100);
  if (static_cast<uint16_t>(yy) < rest) ++century;
  return static_cast<int16_t>(century * 100 + yy);
}

}  // namespace talven
