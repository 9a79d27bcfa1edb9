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

std::string book_value(std::string_view text) {
  text = trim_blanks(text);
  std::string value;
  value.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == ',') {
      const bool beside_space =
          (!value.empty() && value.back() == ' ') || (i + 1 < text.size() && text[i + 1] == ' ');
      if (!beside_space) value += ' ';
    } else {
      value += byte < 0x20 || byte == 0x7f ? ' ' : c;
    }
  }
  std::string cut(trim_blanks(value).substr(0, kFieldWidth));
  while (!cut.empty() && cut.back() == ' ') cut.pop_back();
  return cut;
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

std::optional<std::string> uls_date_to_yyddd(std::string_view date) {
  date = trim_blanks(date);
  if (date.empty()) return std::string();
  const std::optional<uint32_t> parsed = parse_dump_date(date);
  if (!parsed) return std::nullopt;
  return date_field_of(*parsed);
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

void fit_line(RecordFields& fields) {
  constexpr size_t kMaxText = kMaxLineWithFeed - 1;
  size_t total = fields.size() - 1;
  for (const std::string& field : fields) total += field.size();
  while (total > kMaxText) {
    size_t longest = 1;
    for (size_t i = 1; i < fields.size(); ++i) {
      if (i == 6 || i == 7) continue;
      if (fields[i].size() > fields[longest].size()) longest = i;
    }
    fields[longest].pop_back();
    --total;
  }
  // A cut can leave a space at a field's end; the key keeps its spaces.
  for (size_t i = 1; i < fields.size(); ++i) {
    while (!fields[i].empty() && fields[i].back() == ' ') fields[i].pop_back();
  }
}

std::string join_fields(const RecordFields& fields) {
  std::string line;
  line.reserve(128);
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    line += fields[i];
  }
  return line;
}

}  // namespace talven::tools
