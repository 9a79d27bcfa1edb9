// Fuzzes the reading of answer headers: the status line, ETag,
// Last-Modified and its date, Content-Length and Content-Range.  The input
// is split at its line feeds, and the lines are read one after another
// into one header, each also with a CR LF after it, which must read the
// same.  Every line is also read as a date on its own: a date that reads
// is written back in the form servers send, which must read as the same
// second.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "update/http_head.h"

namespace {

bool same_head(const talven::tools::HttpHead& a, const talven::tools::HttpHead& b) {
  return a.status == b.status && a.etag == b.etag && a.last_modified == b.last_modified &&
         a.modified == b.modified && a.length == b.length && a.range_start == b.range_start;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talven;
  using namespace talven::tools;
  HttpHead head, with_ends;
  for (std::string_view line : fuzz::split_input(data, size, "\n")) {
    read_header_line(line, head);
    read_header_line(std::string(line) + "\r\n", with_ends);
    fuzz::expect(same_head(head, with_ends), "a line reads the same with its line end");
    fuzz::expect(head.length >= -1 && head.range_start >= -1, "lengths are -1 or more");

    const int64_t seconds = parse_http_date(line);
    fuzz::expect(seconds >= -1, "a date is -1 or a second since 1970");
    if (seconds < 0) continue;
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm utc;
    fuzz::expect(gmtime_r(&when, &utc) != nullptr, "a date is one the C library can write");
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    fuzz::expect(parse_http_date(text) == seconds, "a date written back reads the same");
  }
  return 0;
}
