// The fields of Canada's public amateur certificate list and what a record
// of the Canada book makes of them.
//
// The list (amateur_delim.txt) is text, one header line naming the columns
// and one certificate a line, the fields separated by ';' with no quoting:
// a '"' is a character like any other.  Its text is UTF-8, or Windows-1252
// in a list saved so (import_ised.h decodes it).  Columns are found by
// their header names, so a list that orders them differently or adds new
// ones still reads.  Every value, decoded to UTF-8, becomes a field in the
// book's encoding by `book_value` and the line is fitted by `fit_line`
// (records/record_fields.h): a value that must be cut is cut at a
// character boundary, so the display never shows half a letter.
//
// A row becomes a record with the field numbers of the US records, so the
// display and its message file serve both books:
//
//   0 call          1 surname, or the club's name (with club_name_2)
//   3 first name (empty for a club)
//   8 street        9 city          10 province      11 postal code
//  12 qualification: ADV, HONS or BASIC, with '+' for a Morse qualification
//
// For a club the address fields are the club's own, not the trustee's.
#ifndef TALVEN_TOOLS_ISED_ISED_FIELDS_H_
#define TALVEN_TOOLS_ISED_ISED_FIELDS_H_

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/record_fields.h"

namespace talven::tools {

// The columns a record is made of, in the order the list publishes them.
enum class IsedColumn : size_t {
  kCallsign,
  kFirstName,
  kSurname,
  kAddressLine,
  kCity,
  kProvince,
  kPostalCode,
  kQualA,  // Basic
  kQualB,  // 5 WPM Morse
  kQualC,  // 12 WPM Morse
  kQualD,  // Advanced
  kQualE,  // Basic with Honours
  kClubName,
  kClubName2,
  kClubAddress,
  kClubCity,
  kClubProvince,
  kClubPostalCode,
};

constexpr size_t kIsedColumnCount = 18;

// The header name of each column, by IsedColumn.
extern const std::array<const char*, kIsedColumnCount> kIsedColumnNames;

// The values of one line split at every ';' (none dropped, none trimmed).
// The views point into `line` and stay valid as long as it does.
std::vector<std::string_view> split_list_line(std::string_view line);

// Where each column stands in a row, and how many fields a row has.
struct IsedLayout {
  std::array<size_t, kIsedColumnCount> position{};
  size_t field_count = 0;
};

// Reads the header line: the names are trimmed and matched without regard
// to ASCII case, a UTF-8 byte-order mark before the first is ignored, and
// columns past the ones read are allowed (of a name given twice the first
// counts).  Returns nullopt with `error` set ("no column NAME ...") when a
// column is missing.
std::optional<IsedLayout> read_list_header(std::string_view header,
                                           std::string* error);

// A Canadian amateur call: the value trimmed and in capitals, a prefix VA,
// VE, VO or VY, a digit and one to three letters ("ve3abc" gives
// "VE3ABC"); nullopt for anything else, the empty value included.
std::optional<std::string> canadian_call(std::string_view value);

// Which qualifications a row holds: each qualification field holds its
// own letter when held and is empty when not.
struct Qualifications {
  bool basic = false;    // A
  bool morse_5 = false;  // B
  bool morse_12 = false; // C
  bool advanced = false; // D
  bool honours = false;  // E
};

// The code field 12 holds, at most six characters: "ADV" where Advanced is
// held, else "HONS" where Basic with Honours is, else "BASIC"; with '+'
// appended where a Morse qualification (5 or 12 WPM) is held too.
std::string qualification_code(const Qualifications& held);

// The record line of one row whose fields are `row` (UTF-8 text), laid out
// by `layout` (every position below row.size()), for the call `call` as
// canadian_call gives it, in `encoder`'s encoding.  `club` is set when the
// row names a club.
std::string list_record(const std::vector<std::string_view>& row,
                        const IsedLayout& layout, const std::string& call,
                        bool* club, TextEncoder& encoder);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_ISED_ISED_FIELDS_H_
