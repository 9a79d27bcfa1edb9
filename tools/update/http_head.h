// The header of an HTTP answer as an update reads it: the status line and
// the values of ETag, Last-Modified, Content-Length, Content-Range and
// Location.
//
// Text functions only, apart from the library that makes the requests, so
// that a build without it reads headers the same way and the reading can
// be tested and fuzzed alone.
#ifndef TALVEN_TOOLS_UPDATE_HTTP_HEAD_H_
#define TALVEN_TOOLS_UPDATE_HTTP_HEAD_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace talven::tools {

// The header of one answer.
struct HttpHead {
  int status = 0;              // 0 when no answer came
  std::string etag;            // as sent, quotes included; empty when none
  std::string last_modified;   // as sent; empty when none
  int64_t modified = -1;       // Last-Modified in seconds since 1970; -1 unknown
  int64_t length = -1;         // the whole file's length: Content-Length of a
                               // 200, the total of a 206's Content-Range; -1
                               // unknown
  int64_t range_start = -1;    // 206: the first byte sent; -1 otherwise
  std::string location;        // Location, as sent (a redirect's target)
};

// The seconds since 1970 (UTC) of an HTTP date in any of its three forms,
// blanks at the ends ignored:
//   Sun, 06 Nov 1994 08:49:37 GMT    (the one servers send)
//   Sunday, 06-Nov-94 08:49:37 GMT   (two-digit years 70 to 99 are 19YY,
//                                     00 to 69 20YY)
//   Sun Nov  6 08:49:37 1994
// The names are English, in the case shown; the day's name must be one but
// need not match the date.  Returns -1 for any other text, for a date that
// the calendar does not have, and for one before 1970.
int64_t parse_http_date(std::string_view text);

// A length, a byte position or a time in seconds as a header or the
// cache's records give it: a decimal number from 0 to 2^63 - 1; -1 for
// anything else.
int64_t parse_count(std::string_view text);

// Takes one line of an answer's header into `head`; a line end (LF or CR
// LF) may still end it.  A status line ("HTTP/...") begins a new answer:
// `head` is reset and takes its status (the three characters after the
// first space read as a number; 0 when there are none).  Of the header
// fields, whose names are matched without regard to ASCII case and whose
// values are trimmed, it takes ETag, Location and Last-Modified as sent (and
// Last-Modified's date with parse_http_date), Content-Length as `length`
// unless a Content-Range came before, and of "Content-Range: bytes
// FIRST-LAST/TOTAL" FIRST as `range_start` and TOTAL as `length`.  A
// number that is not one (no digits, a sign, past 2^63 - 1) reads as -1;
// every other line is ignored.
void read_header_line(std::string_view line, HttpHead& head);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_UPDATE_HTTP_HEAD_H_
