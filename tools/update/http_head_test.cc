// Answer headers as an update reads them: the dates that order the daily
// files, and the lengths and ranges a resumed download is checked against.
#include "update/http_head.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talven::tools {
namespace {

TEST(HttpHead, DatesInTheirThreeForms) {
  const struct {
    const char* text;
    int64_t seconds;
  } cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
      {"Sunday, 06-Nov-94 08:49:37 GMT", 784111777},
      {"Sun Nov  6 08:49:37 1994", 784111777},
      {"  Wed, 10 Jan 2024 00:00:00 GMT ", 1704844800},
      {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
      {"Thu, 29 Feb 2024 12:00:00 GMT", 1709208000},
      {"Tue, 29 Feb 2000 00:00:00 GMT", 951782400},
      {"Sat, 01 Mar 2100 00:00:00 GMT", 4107542400},
      {"Fri, 31 Dec 9999 23:59:59 GMT", 253402300799},
      {"Monday, 01-Jan-69 00:00:00 GMT", 3124224000},  // 2069
      {"Thu Feb 29 12:00:00 2024", 1709208000},
      // The day's name is not checked against the date.
      {"Mon, 06 Nov 1994 08:49:37 GMT", 784111777},
      // Days the calendar does not have, and times of none.
      {"Mon, 29 Feb 2100 00:00:00 GMT", -1},
      {"Mon, 29 Feb 1900 00:00:00 GMT", -1},
      {"Mon, 31 Apr 2024 00:00:00 GMT", -1},
      {"Mon, 00 Apr 2024 00:00:00 GMT", -1},
      {"Mon, 01 Apr 2024 24:00:00 GMT", -1},
      {"Mon, 01 Apr 2024 23:60:00 GMT", -1},
      {"Wed, 31 Dec 1969 23:59:59 GMT", -1},
      // Other texts.
      {"Sun, 06 Nov 1994 08:49:37 UTC", -1},
      {"Sun, 6 Nov 1994 08:49:37 GMT", -1},
      {"sun, 06 nov 1994 08:49:37 gmt", -1},
      {"Sun, 06 Nov 1994 08:49:37 GMT trailing", -1},
      {"Sun, 06 Nov 1994 08:49:37", -1},
      {"Sun, 06 Nov 1994", -1},
      {"Xyz, 06 Nov 1994 08:49:37 GMT", -1},
      {"1994-11-06T08:49:37Z", -1},
      {"784111777", -1},
      {"", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_http_date(c.text), c.seconds) << c.text;
}

// The header of a whole file, of the rest of one, of a redirect and of
// one before an answer, and values that are no numbers.
TEST(HttpHead, LinesOfAnAnswer) {
  const struct {
    const char* name;
    std::vector<std::string> lines;
    HttpHead head;
  } cases[] = {
      {"a whole file",
       {"HTTP/1.1 200 OK\r\n", "ETag: \"5a-1\"\r\n",
        "Last-Modified: Wed, 10 Jan 2024 00:00:00 GMT\r\n", "Content-Length: 1234\r\n", "\r\n"},
       {200, "\"5a-1\"", "Wed, 10 Jan 2024 00:00:00 GMT", 1704844800, 1234, -1, ""}},
      {"the rest of it",
       {"HTTP/1.1 206 Partial Content", "content-range: bytes 1000-1233/1234",
        "CONTENT-LENGTH: 234"},
       {206, "", "", -1, 1234, 1000, ""}},
      {"the rest, its length first",
       {"HTTP/1.1 206 Partial Content", "Content-Length: 234",
        "Content-Range: bytes 1000-1233/1234"},
       {206, "", "", -1, 1234, 1000, ""}},
      {"a redirect",
       {"HTTP/1.1 302 Found", "LOCATION:  /pub/uls/complete/l_amat.zip \r\n"},
       {302, "", "", -1, -1, -1, "/pub/uls/complete/l_amat.zip"}},
      {"after a redirect",
       {"HTTP/1.1 302 Found", "ETag: \"old\"", "Content-Length: 5", "Location: /new",
        "HTTP/2 304", "Last-Modified:   Sun Nov  6 08:49:37 1994  "},
       {304, "", "Sun Nov  6 08:49:37 1994", 784111777, -1, -1, ""}},
      {"no numbers",
       {"HTTP/1.1 200 OK", "Content-Length: -5", "Last-Modified: yesterday"},
       {200, "", "yesterday", -1, -1, -1, ""}},
      {"a range of nothing", {"HTTP/1.1 416 Range Not Satisfiable", "Content-Range: bytes */1234"},
       {416, "", "", -1, -1, -1, ""}},
      {"a length past 2^63", {"HTTP/1.1 200 OK", "Content-Length: 9223372036854775808"},
       {200, "", "", -1, -1, -1, ""}},
      {"names that are not the fields",
       {"HTTP/1.1 200 OK", "X-ETag: \"no\"", "ETag \"no\"", "Content-Lengths: 5"},
       {200, "", "", -1, -1, -1, ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpHead head;
    for (const std::string& line : c.lines) read_header_line(line, head);
    EXPECT_EQ(head.status, c.head.status);
    EXPECT_EQ(head.etag, c.head.etag);
    EXPECT_EQ(head.last_modified, c.head.last_modified);
    EXPECT_EQ(head.modified, c.head.modified);
    EXPECT_EQ(head.length, c.head.length);
    EXPECT_EQ(head.range_start, c.head.range_start);
    EXPECT_EQ(head.location, c.head.location);
  }
}

// The status is read from the line alone, never from the bytes after its
// end (a status line cut short after the first digit).
TEST(HttpHead, StatusFromTheLineAlone) {
  const std::string bytes = "HTTP/1.1 200 OK";
  for (size_t end : {9u, 10u, 11u, 12u}) {
    HttpHead head;
    read_header_line(std::string_view(bytes).substr(0, end), head);
    EXPECT_EQ(head.status, std::stoi("0" + bytes.substr(9, end - 9))) << end;
  }
}

}  // namespace
}  // namespace talven::tools
