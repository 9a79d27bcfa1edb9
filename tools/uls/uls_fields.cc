#include "uls/uls_fields.h"

#include <strings.h>

#include <algorithm>

#include "base/ascii.h"
#include "base/text.h"
#include "records/record_fields.h"
#include "records/text_encoding.h"
#include "format/record_date.h"
#include "system/paths.h"

namespace talven::tools {

namespace {

constexpr const char* kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                     "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The words of `line` between spaces, tabs and carriage returns.
std::vector<std::string_view> words_of(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_space(line[i])) ++i;
    const size_t begin = i;
    while (i < line.size() && !is_space(line[i])) ++i;
    if (i > begin) words.push_back(line.substr(begin, i - begin));
  }
  return words;
}

std::optional<int64_t> parse_count(std::string_view text) {
  if (text.empty() || text.size() > 15) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (!is_ascii_digit(c)) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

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

std::string street_line(std::string_view street, std::string_view po_box,
                        TextEncoder& encoder) {
  std::string line = book_value(street, encoder);
  if (!line.empty()) return line;
  const std::string box = book_value(po_box, encoder);
  return box.empty() ? "" : book_value("PO BOX " + box, encoder);
}

std::string_view utf8_text(std::string_view text, DumpText encoding, std::string& scratch) {
  return decode_to_utf8(
      text, encoding == DumpText::kUtf8 ? TextEncoding::kUtf8 : TextEncoding::kWindows1252,
      scratch);
}

const std::array<EntityType, 9> kOtherEntityTypes = {{
    {"CL", "licensee contact", "  CL (licensee contact)"},
    {"CE", "transferee contact", "  CE (transferee contact)"},
    {"CR", "assignor or transferor contact", "  CR (assignor or transferor contact)"},
    {"CS", "lessee contact", "  CS (lessee contact)"},
    {"E", "transferee", "  E (transferee)"},
    {"O", "owner", "  O (owner)"},
    {"R", "assignor or transferor", "  R (assignor or transferor)"},
    {"S", "lessee", "  S (lessee)"},
    {"", "other", "  of another type"},
}};

size_t other_entity_index(std::string_view type) {
  type = trim_blanks(type);
  for (size_t i = 0; i + 1 < kOtherEntityTypes.size(); ++i) {
    if (type == kOtherEntityTypes[i].code) return i;
  }
  return kOtherEntityTypes.size() - 1;
}

std::optional<int64_t> DumpCounts::lines_of(std::string_view name) const {
  for (const File& file : files) {
    if (file.name.size() == name.size() &&
        strncasecmp(file.name.data(), name.data(), name.size()) == 0) {
      return file.lines;
    }
  }
  return std::nullopt;
}

std::optional<uint64_t> parse_creation_date(std::string_view line) {
  constexpr std::string_view kLead = "File Creation Date:";
  line = trim_blanks(line);
  if (!line.starts_with(kLead)) return std::nullopt;
  const std::vector<std::string_view> words = words_of(line.substr(kLead.size()));
  // Weekday, month, day, time, zone, year; the zone may be missing.
  if (words.size() < 5 || words.size() > 6) return std::nullopt;
  int month = 0;
  for (int m = 0; m < 12; ++m) {
    if (ascii_upper(words[1]) == kMonths[m]) month = m + 1;
  }
  const std::optional<int64_t> day = parse_count(words[2]);
  const std::string_view time = words[3], year = words.back();
  if (month == 0 || !day || *day > 31 || year.size() != 4) return std::nullopt;
  // HH:MM:SS
  if (time.size() != 8 || time[2] != ':' || time[5] != ':') return std::nullopt;
  const std::optional<int64_t> hours = parse_count(time.substr(0, 2));
  const std::optional<int64_t> minutes = parse_count(time.substr(3, 2));
  const std::optional<int64_t> seconds = parse_count(time.substr(6, 2));
  if (!hours || !minutes || !seconds || *hours > 23 || *minutes > 59 || *seconds > 60) {
    return std::nullopt;
  }
  const auto two_digits = [](int64_t n) {
    return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
  };
  const std::optional<uint32_t> date =
      parse_dump_date(two_digits(month) + "/" + two_digits(*day) + "/" + std::string(year));
  if (!date) return std::nullopt;
  return uint64_t{*date} * 1000000 + static_cast<uint64_t>(*hours * 10000 + *minutes * 100 + *seconds);
}

DumpKind DumpCounts::kind() const {
  const size_t slash = folder.rfind('/');
  const std::string name = ascii_upper(slash == std::string::npos ? folder : folder.substr(slash + 1));
  if (files.empty()) return DumpKind::kUnknown;
  if (name.find("WEEK") != std::string::npos) return DumpKind::kFull;
  if (name.find("DAY") != std::string::npos) return DumpKind::kDaily;
  return DumpKind::kUnknown;
}

DumpKind dump_kind_of_name(std::string_view path) {
  // The name after the last separator of the system ('\' too on
  // Windows), a directory's given with separators after it.
  std::string given(path);
  while (given.size() > 1 && file_name(given).empty()) given.pop_back();
  std::string name = ascii_upper(file_name(given));
  if (name.ends_with(".ZIP")) name.resize(name.size() - 4);
  if (name == "L_AMAT") return DumpKind::kFull;
  for (const char* day : {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"}) {
    if (name == std::string("L_AM_") + day) return DumpKind::kDaily;
  }
  return DumpKind::kUnknown;
}

DumpCounts parse_dump_counts(std::string_view text) {
  DumpCounts counts;
  bool first = true;
  while (!text.empty()) {
    const size_t feed = text.find('\n');
    std::string_view line = text.substr(0, feed);
    text = feed == std::string_view::npos ? std::string_view() : text.substr(feed + 1);
    if (first) drop_byte_order_mark(line);
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (first) {
      first = false;
      if (const std::optional<uint64_t> made = parse_creation_date(line)) {
        counts.made = *made;
        counts.date = static_cast<uint32_t>(*made / 1000000);
        continue;
      }
    }
    const std::vector<std::string_view> words = words_of(line);
    if (words.size() != 2) continue;
    const std::optional<int64_t> lines = parse_count(words[0]);
    const size_t slash = words[1].rfind('/');
    const std::string_view name =
        slash == std::string_view::npos ? words[1] : words[1].substr(slash + 1);
    if (!lines || name.empty() || words[1] == "total") continue;
    if (counts.files.empty() && slash != std::string_view::npos) {
      counts.folder = std::string(words[1].substr(0, slash));
    }
    counts.files.push_back({std::string(name), *lines});
  }
  return counts;
}

}  // namespace talven::tools
