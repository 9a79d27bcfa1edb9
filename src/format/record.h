// The fields of a callbook record line.
//
// A record line is one comma-separated line of a book, zero-terminated and
// normally ending with its line feed.  Fields count from 0; every comma
// separates, and there is no quoting.  A line with exactly one comma before
// its line feed is a cross-reference to the call after the comma.
#ifndef TALVEN_FORMAT_RECORD_H_
#define TALVEN_FORMAT_RECORD_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace talven {

// The text of field `n` of `line` (zero-terminated), at most `max`
// characters.  A field that the line does not reach before its line feed or
// end is missing and gives the empty text.  The copy stops at a comma, the
// end of the text or `max` characters; a line feed does not stop it, so the
// last field of a line keeps the line's line feed (unless the cut comes
// first).
std::string get_field(const char* line, int n, size_t max);

// Moves the ASCII letters and digits of `text` to its front, in order, and
// replaces every other byte (space, punctuation, control, 0x80 to 0xFF) by
// a space at the end, so the length stays the same: "K 3ABC" becomes
// "K3ABC ".
void squeeze_alnum(std::string& text);

// Field 0 cut to six characters and squeezed: the call as the record shows
// it and as the WP lookup is given it.
std::string record_call(const char* line);

// The call a cross-reference names, as the search takes it: when `line`
// holds exactly one comma before its line feed (or its end), the at most
// six characters after that comma, up to a line feed or the end; nullopt
// for a record.
std::optional<std::string> cross_reference_target(std::string_view line);

}  // namespace talven

#endif  // TALVEN_FORMAT_RECORD_H_
