#include "update/http_head.h"

#include <algorithm>
#include <array>

#include "base/ascii.h"
#include "base/decimal.h"
#include "base/text.h"
#include "format/record_date.h"

namespace talven::tools {

namespace {

constexpr std::array<std::string_view, 7> kDayNames = {"Mon", "Tue", "Wed", "Thu",
                                                       "Fri", "Sat", "Sun"};
constexpr std::array<std::string_view, 7> kLongDayNames = {
    "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
constexpr std::array<std::string_view, 12> kMonthNames = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Reads a date's parts from the front of a text, one piece at a time;
// once a piece does not match, `ok` stays false and the rest is ignored.
class DateText {
 public:
  explicit DateText(std::string_view text) : rest_(text) {}

  bool ok() const { return ok_; }
  bool at_end() const { return ok_ && rest_.empty(); }

  // The literal `text`.
  void literal(std::string_view text) {
    if (ok_ && rest_.starts_with(text)) {
      rest_.remove_prefix(text.size());
    } else {
      ok_ = false;
    }
  }
  // Exactly `count` digits as a number; `blank_first`: the first may be a
  // space instead (the asctime day " 6").
  int digits(size_t count, bool blank_first = false) {
    int value = 0;
    if (!ok_ || rest_.size() < count) {
      ok_ = false;
      return 0;
    }
    for (size_t i = 0; i < count; ++i) {
      const char c = rest_[i];
      if (i == 0 && blank_first && c == ' ' && count > 1) continue;
      if (!is_ascii_digit(c)) {
        ok_ = false;
        return 0;
      }
      value = value * 10 + (c - '0');
    }
    rest_.remove_prefix(count);
    return value;
  }
  // One of `names`, as its place in them.
  template <size_t N>
  size_t name(const std::array<std::string_view, N>& names) {
    for (size_t i = 0; ok_ && i < N; ++i) {
      if (rest_.starts_with(names[i])) {
        rest_.remove_prefix(names[i].size());
        return i;
      }
    }
    ok_ = false;
    return 0;
  }

 private:
  std::string_view rest_;
  bool ok_ = true;
};

// The days from 1970-01-01 to the date, which must be one of the
// calendar's, in 1970 or after.  Counts in eras of 400 years (146097 days)
// from 0000-03-01, so that February, with its leap day, ends each year.
int64_t days_since_1970(int64_t year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = year / 400;
  const int64_t year_of_era = year - era * 400;  // [0, 399]
  // March is month 0 of the shifted year; 153 days make five months.
  const int64_t shifted_month = month > 2 ? month - 3 : month + 9;
  const int64_t day_of_year = (153 * shifted_month + 2) / 5 + day - 1;  // [0, 365]
  const int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;  // [0, 146096]
  // 719468 days lie between 0000-03-01 and 1970-01-01.
  return era * 146097 + day_of_era - 719468;
}

int64_t seconds_of(int year, int month, int day, int hour, int minute, int second) {
  if (year < 1970 || month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 ||
      second > 60) {
    return -1;
  }
  // The calendar's leap rule on the whole year (at most 9999 here).
  if (day > month_length(static_cast<int16_t>(year), month)) return -1;
  return days_since_1970(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

// "HH:MM:SS" into the three.
void time_of_day(DateText& text, int& hour, int& minute, int& second) {
  hour = text.digits(2);
  text.literal(":");
  minute = text.digits(2);
  text.literal(":");
  second = text.digits(2);
}

// True when `line` begins with the header name `name` (given in small
// letters) followed by ':'; `value` is then the trimmed rest.
bool header_value(std::string_view line, std::string_view name, std::string_view& value) {
  if (line.size() <= name.size() || line[name.size()] != ':') return false;
  for (size_t i = 0; i < name.size(); ++i) {
    const char c = line[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != name[i]) return false;
  }
  value = trim_blanks(line.substr(name.size() + 1));
  return true;
}

}  // namespace

int64_t parse_count(std::string_view text) {
  return parse_in_range(text, 0, INT64_MAX).value_or(-1);
}

int64_t parse_http_date(std::string_view text) {
  text = trim_blanks(text);
  DateText date(text);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  const bool fixed = text.size() > 3 && text[3] == ',';
  if (fixed || text.find(',') != std::string_view::npos) {
    // Sun, 06 Nov 1994 08:49:37 GMT, or Sunday, 06-Nov-94 08:49:37 GMT
    const std::string_view between = fixed ? " " : "-";
    fixed ? date.name(kDayNames) : date.name(kLongDayNames);
    date.literal(", ");
    day = date.digits(2);
    date.literal(between);
    month = static_cast<int>(date.name(kMonthNames)) + 1;
    date.literal(between);
    if (fixed) {
      year = date.digits(4);
    } else {
      year = date.digits(2);
      year += year < 70 ? 2000 : 1900;
    }
    date.literal(" ");
    time_of_day(date, hour, minute, second);
    date.literal(" GMT");
  } else {
    // Sun Nov  6 08:49:37 1994
    date.name(kDayNames);
    date.literal(" ");
    month = static_cast<int>(date.name(kMonthNames)) + 1;
    date.literal(" ");
    day = date.digits(2, true);
    date.literal(" ");
    time_of_day(date, hour, minute, second);
    date.literal(" ");
    year = date.digits(4);
  }
  if (!date.at_end()) return -1;
  return seconds_of(year, month, day, hour, minute, second);
}

void read_header_line(std::string_view line, HttpHead& head) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  std::string_view value;
  if (line.starts_with("HTTP/")) {
    // A new answer begins (after a redirect or an interim answer): only
    // the last one counts.
    head = HttpHead{};
    const size_t space = line.find(' ');
    if (space != std::string_view::npos) {
      const size_t digits = std::min<size_t>(3, line.size() - space - 1);
      head.status = static_cast<int>(read_decimal(line.data() + space + 1, digits));
    }
  } else if (header_value(line, "etag", value)) {
    head.etag = std::string(value);
  } else if (header_value(line, "location", value)) {
    head.location = std::string(value);
  } else if (header_value(line, "last-modified", value)) {
    head.last_modified = std::string(value);
    head.modified = parse_http_date(value);
  } else if (header_value(line, "content-length", value)) {
    if (head.range_start < 0) head.length = parse_count(value);
  } else if (header_value(line, "content-range", value)) {
    // "bytes FIRST-LAST/TOTAL"
    const size_t dash = value.find('-');
    const size_t slash = value.find('/');
    if (value.starts_with("bytes ") && dash != std::string_view::npos &&
        slash != std::string_view::npos && dash < slash) {
      head.range_start = parse_count(value.substr(6, dash - 6));
      head.length = parse_count(value.substr(slash + 1));
    }
  }
}

}  // namespace talven::tools
