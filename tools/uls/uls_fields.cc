#include "uls/uls_fields.h"

#include <algorithm>

#include "base/ascii.h"
#include "base/text.h"
#include "format/record_date.h"

namespace talven::tools {

Fields split_fields(std::string_view line) {
  // Fields are short, so a plain walk beats a search call per field.
  Fields fields;
  const char* const data = line.data();
  const size_t size = line.size();
  size_t begin = 0;
  for (size_t i = 0; i <= size; ++i) {
    if (i < size && data[i] != '|') continue;
    if (fields.count < kKeptFields) {
      fields.kept[fields.count] = std::string_view(data + begin, i - begin);
    }
    ++fields.count;
    begin = i + 1;
  }
  return fields;
}

std::optional<uint64_t> parse_system_id(std::string_view text) {
  text = trim_blanks(text);
  if (text.empty() || text.size() > 18) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (!is_ascii_digit(c)) return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

std::optional<uint32_t> parse_dump_date(std::string_view text) {
  if (text.size() != 10 || text[2] != '/' || text[5] != '/') return std::nullopt;
  auto digits = [&](size_t from, size_t n) -> int {
    int value = 0;
    for (size_t i = from; i < from + n; ++i) {
      if (!is_ascii_digit(text[i])) return -1;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  const int month = digits(0, 2), day = digits(3, 2), year = digits(6, 4);
  if (month < 1 || month > 12 || day < 1 || year < 1) return std::nullopt;
  // The calendar's own leap rule on the whole year decides whether the
  // date exists.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int length = month == 2 ? (leap ? 29 : 28) : month_length(1, month);
  if (day > length) return std::nullopt;
  return static_cast<uint32_t>(year * 10000 + month * 100 + day);
}

std::string date_field_of(uint32_t date) {
  return date_field(static_cast<int>(date / 10000),
                    static_cast<int>(date / 100 % 100),
                    static_cast<int>(date % 100));
}

const char* operator_class_word(std::string_view letter) {
  letter = trim_blanks(letter);
  if (letter.size() != 1) return "";
  switch (to_ascii_upper(letter[0])) {
    case 'E': return "EXTRA";
    case 'A': return "ADV";
    case 'G': return "GEN";
    case 'T': return "TECH";
    case 'P': return "TECH+";
    case 'N': return "NOVICE";
    default: return "";
  }
}

std::string zip_text(std::string_view zip) {
  zip = trim_blanks(zip);
  const bool nine_digits =
      zip.size() == 9 && std::all_of(zip.begin(), zip.end(), is_ascii_digit);
  if (!nine_digits) return std::string(zip);
  return std::string(zip.substr(0, 5)) + "-" + std::string(zip.substr(5));
}

}  // namespace talven::tools
