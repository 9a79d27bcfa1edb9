// The display of a found callbook record.
//
// The layout is the same for every book: field 0 (the call, with its
// letters and digits moved to the front) and field 12 on the first line;
// fields 3, 4, 1 and 2; field 8; fields 9, 10 and 11; up to three dates
// (fields 5, 6, 7) with their labels and month names from the message file;
// fields 13 and 14 after message lines 16 and 17.  The WP text that follows
// a record is the run's to look up and show.  Field text is always printed
// as data, never as a format, and no read goes past the line's end.
#ifndef TALVEN_DISPLAY_RECORD_H_
#define TALVEN_DISPLAY_RECORD_H_

#include "display/dates.h"
#include "display/messages.h"

namespace talven {

// Prints the record `line` (zero-terminated, normally ending with its line
// feed) in the record layout, taking the labels and month names from
// `messages` and today's year from `today` for each date.
void print_record(const char* line, MessageFile& messages,
                  const YearClock& today);

}  // namespace talven

#endif  // TALVEN_DISPLAY_RECORD_H_
