// The fields of a record line as an import makes them.
//
// A record line is fields 0 to 14 joined with commas (the layout the
// display reads, book_format.h).  An import turns each published value
// into a field with `book_value` (the book format has no quoting, so a
// comma becomes a space), then cuts the longest fields until the line fits
// the book with `fit_line`, and joins them with `join_fields`.  The US and
// the Canada imports share these, so their books follow one rule.
#ifndef TALVEN_TOOLS_RECORDS_RECORD_FIELDS_H_
#define TALVEN_TOOLS_RECORDS_RECORD_FIELDS_H_

#include <array>
#include <string>
#include <string_view>

#include "format/book_limits.h"

namespace talven::tools {

// A value as a book field holds it: a comma becomes one space (none beside
// a space already there, so "SMITH, JOHN" gives "SMITH JOHN"), control
// bytes become spaces, the ends are trimmed, and the text is cut to
// kFieldWidth characters.
std::string book_value(std::string_view text);

// The fields 0 to 14 of a record line.
using RecordFields = std::array<std::string, kShownFields>;

// Cuts the longest fields (never the call or the dates) until the joined
// line is shorter than kMaxLineWithFeed characters, and removes the spaces
// that a cut leaves at a field's end.
void fit_line(RecordFields& fields);

// The fields joined with commas.
std::string join_fields(const RecordFields& fields);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_RECORDS_RECORD_FIELDS_H_
