// The fields of the public US licence dump and what a record makes of them.
//
// The dump is pipe-separated text, one record a line, field 1 the record
// type and field 2 the unique system identifier that joins the files.  A
// value becomes a book field by `book_value` (records/record_fields.h).
#ifndef TALVEN_TOOLS_ULS_ULS_FIELDS_H_
#define TALVEN_TOOLS_ULS_ULS_FIELDS_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talven::tools {

// Fields kept per line: positions 1 to 20.
constexpr size_t kKeptFields = 20;

// The fields of a line split at '|': `at(n)` is 1-based position n ("" past
// the ones kept), `count` the number of fields in the whole line.
struct Fields {
  std::array<std::string_view, kKeptFields> kept;
  size_t count = 0;
  std::string_view at(size_t position) const {
    return position >= 1 && position <= kKeptFields ? kept[position - 1]
                                                    : std::string_view();
  }
};

Fields split_fields(std::string_view line);

// A system identifier: 1 to 18 decimal digits after trimming; nullopt for
// anything else.
std::optional<uint64_t> parse_system_id(std::string_view text);

// A dump date MM/DD/YYYY (exactly two, two and four digits, a date of the
// calendar) as the number YYYYMMDD; nullopt for anything else.
std::optional<uint32_t> parse_dump_date(std::string_view text);

// The record's date field of YYYYMMDD (format/record_date.h).
std::string date_field_of(uint32_t date);

// The word for an operator class letter (E EXTRA, A ADV, G GEN, T TECH,
// P TECH+, N NOVICE; small letters too), or "" for any other text.
const char* operator_class_word(std::string_view letter);

// A ZIP code as the record holds it: nine digits become 12345-6789, any
// other text stays as it is.
std::string zip_text(std::string_view zip);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_ULS_ULS_FIELDS_H_
