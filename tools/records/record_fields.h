// The fields of a record line as an import makes them.
//
// A record line is fields 0 to 14 joined with commas (the layout the
// display reads, book_format.h).  An import turns each published value
// into a field with `book_value` (the book format has no quoting, so a
// comma becomes a space), then cuts the longest fields until the line fits
// the book with `fit_line`, and joins them with `join_fields`.  The US and
// the Canada imports share these, so their books follow one rule.
//
// An import decodes the published text to UTF-8 and writes it in the
// book's encoding (text_encoding.h): UTF-8, or a code page of one byte a
// character.  The widths of the book format count the book's bytes, so a
// value is encoded before it is cut, and in UTF-8, where a letter outside
// ASCII takes two to four bytes, it is cut at a character boundary within
// its width: the display never shows half a letter.
#ifndef TALVEN_TOOLS_RECORDS_RECORD_FIELDS_H_
#define TALVEN_TOOLS_RECORDS_RECORD_FIELDS_H_

#include <array>
#include <string>
#include <string_view>

#include "format/book_limits.h"
#include "records/text_encoding.h"

namespace talven::tools {

// The byte-order mark an editor may put before the first line of a UTF-8
// file.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Removes a byte-order mark from the front of `text` (a file's first line).
// Returns true when there was one.
bool drop_byte_order_mark(std::string_view& text);

// `text` without the bytes of a UTF-8 sequence that its end cuts short: a
// lead byte at the end, or one followed by fewer continuation bytes than
// it announces.  Every other byte stays as it is, invalid ones included.
void drop_cut_character(std::string& text);

// A value as a book field holds it: a comma becomes one space (none beside
// a space already there, so "SMITH, JOHN" gives "SMITH JOHN"), control
// bytes become spaces, the ends are trimmed, and the text is cut to
// kFieldWidth bytes at a character boundary, without the spaces the cut
// leaves at its end.
std::string book_value(std::string_view text);

// The same in `encoder`'s encoding: the value is encoded (the characters
// the encoding lacks counted in the encoder's tally, those that the cut
// leaves out too) before it is trimmed and cut to kFieldWidth bytes, at a
// character boundary of that encoding.  With utf-8 it is book_value(text).
std::string book_value(std::string_view text, TextEncoder& encoder);

// The fields 0 to 14 of a record line.
using RecordFields = std::array<std::string, kShownFields>;

// Cuts the longest fields (never the call or the dates) by a character of
// `encoding` at a time (in UTF-8 a whole sequence, in the code pages one
// byte) until the joined line is shorter than kMaxLineWithFeed bytes, and
// removes the spaces that a cut leaves at a field's end.
void fit_line(RecordFields& fields, TextEncoding encoding = TextEncoding::kUtf8);

// The fields joined with commas.
std::string join_fields(const RecordFields& fields);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_RECORDS_RECORD_FIELDS_H_
