// The display of a found callbook record.
//
// A record line is one comma-separated line of a book, zero-terminated and
// normally ending with its line feed.  Fields count from 0; every comma
// separates, and fields past 14 are ignored.  The layout is the same for
// every book: field 0 (the call, with its letters and digits moved to the
// front) and field 12 on the first line; fields 3, 4, 1 and 2; field 8;
// fields 9, 10 and 11; up to three dates (fields 5, 6, 7) with their labels
// and month names from the message file; fields 13 and 14 after message
// lines 16 and 17; and last the WP text for the call.  Field text is always
// printed as data, never as a format, and no read goes past the line's end.
#ifndef TALVEN_DISPLAY_RECORD_H_
#define TALVEN_DISPLAY_RECORD_H_

#include <cstddef>
#include <string>

namespace talven {

// Prints the record `line` (zero-terminated) in the record layout and ends
// with `wp_lookup` for its squeezed field 0.  Requires the message file to
// be open for the labels and month names.  Returns normally, or ends the run
// through `wp_lookup` when a WP file cannot be opened.
void print_record(const char* line);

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

}  // namespace talven

#endif  // TALVEN_DISPLAY_RECORD_H_
