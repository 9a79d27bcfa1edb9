#include "ised/ised_fields.h"

#include "base/ascii.h"
#include "base/text.h"

namespace talven::tools {

namespace {

bool same_name(std::string_view a, std::string_view b) {
  return ascii_upper(a) == ascii_upper(b);
}

}  // namespace

const std::array<const char*, kIsedColumnCount> kIsedColumnNames = {
    "callsign",     "first_name",       "surname",   "address_line",
    "city",         "prov_cd",          "postal_code", "qual_a",
    "qual_b",       "qual_c",           "qual_d",    "qual_e",
    "club_name",    "club_name_2",      "club_address", "club_city",
    "club_prov_cd", "club_postal_code",
};

std::vector<std::string_view> split_list_line(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t begin = 0;
  // Each turn takes the field from `begin` to the next ';' and moves past
  // it, so the loop ends at the line's last field.
  for (;;) {
    const size_t semicolon = line.find(';', begin);
    if (semicolon == std::string_view::npos) {
      fields.push_back(line.substr(begin));
      return fields;
    }
    fields.push_back(line.substr(begin, semicolon - begin));
    begin = semicolon + 1;
  }
}

std::optional<IsedLayout> read_list_header(std::string_view header,
                                           std::string* error) {
  drop_byte_order_mark(header);
  const std::vector<std::string_view> names = split_list_line(header);
  IsedLayout layout;
  layout.field_count = names.size();
  for (size_t column = 0; column < kIsedColumnCount; ++column) {
    size_t at = 0;
    while (at < names.size() && !same_name(trim_blanks(names[at]), kIsedColumnNames[column])) {
      ++at;
    }
    if (at == names.size()) {
      *error = std::string("no column ") + kIsedColumnNames[column] +
               " in the header line (the list needs callsign, first_name, surname, "
               "address_line, city, prov_cd, postal_code, qual_a to qual_e, club_name, "
               "club_name_2, club_address, club_city, club_prov_cd and club_postal_code)";
      return std::nullopt;
    }
    layout.position[column] = at;
  }
  return layout;
}

std::optional<std::string> canadian_call(std::string_view value) {
  const std::string call = ascii_upper(trim_blanks(value));
  if (call.size() < 4 || call.size() > 6) return std::nullopt;
  const std::string_view prefix = std::string_view(call).substr(0, 2);
  if (prefix != "VA" && prefix != "VE" && prefix != "VO" && prefix != "VY") {
    return std::nullopt;
  }
  if (!is_ascii_digit(call[2])) return std::nullopt;
  for (size_t i = 3; i < call.size(); ++i) {
    if (!is_ascii_capital(call[i])) return std::nullopt;
  }
  return call;
}

std::string qualification_code(const Qualifications& held) {
  std::string code = held.advanced ? "ADV" : held.honours ? "HONS" : "BASIC";
  if (held.morse_5 || held.morse_12) code += '+';
  return code;
}

std::string list_record(const std::vector<std::string_view>& row,
                        const IsedLayout& layout, const std::string& call,
                        bool* club, TextEncoder& encoder) {
  auto value = [&](IsedColumn column) {
    return trim_blanks(row[layout.position[static_cast<size_t>(column)]]);
  };
  auto held = [&](IsedColumn column) { return !value(column).empty(); };

  RecordFields f;
  f[0] = call;
  const std::string_view club_name = value(IsedColumn::kClubName);
  *club = !club_name.empty();
  if (*club) {
    std::string name(club_name);
    const std::string_view second = value(IsedColumn::kClubName2);
    if (!second.empty()) {
      name += ' ';
      name += second;
    }
    f[1] = book_value(name, encoder);
    f[8] = book_value(value(IsedColumn::kClubAddress), encoder);
    f[9] = book_value(value(IsedColumn::kClubCity), encoder);
    f[10] = book_value(value(IsedColumn::kClubProvince), encoder);
    f[11] = book_value(value(IsedColumn::kClubPostalCode), encoder);
  } else {
    f[1] = book_value(value(IsedColumn::kSurname), encoder);
    f[3] = book_value(value(IsedColumn::kFirstName), encoder);
    f[8] = book_value(value(IsedColumn::kAddressLine), encoder);
    f[9] = book_value(value(IsedColumn::kCity), encoder);
    f[10] = book_value(value(IsedColumn::kProvince), encoder);
    f[11] = book_value(value(IsedColumn::kPostalCode), encoder);
  }
  f[12] = qualification_code({.basic = held(IsedColumn::kQualA),
                              .morse_5 = held(IsedColumn::kQualB),
                              .morse_12 = held(IsedColumn::kQualC),
                              .advanced = held(IsedColumn::kQualD),
                              .honours = held(IsedColumn::kQualE)});
  fit_line(f, encoder.encoding());
  return join_fields(f);
}

}  // namespace talven::tools
