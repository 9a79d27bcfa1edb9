// Reading the record files a build starts from.
//
// A record file holds one record per line in the book format, with line
// feeds or carriage return and line feed pairs at the ends of lines; the
// last line may lack its line end, and the first may begin with the UTF-8
// byte order mark an editor writes (EF BB BF), which is not part of it.
// Each line keeps its origin, "FILE:N", for the messages of the build.
#ifndef TALVEN_TOOLS_RECORDS_RECORD_FILE_H_
#define TALVEN_TOOLS_RECORDS_RECORD_FILE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "records/record_lines.h"

namespace talven::tools {

// The longest line a record file may hold, its line end not counted: a
// book line has at most 255 characters with its line feed.
constexpr size_t kMaxRecordFileLine = 254;

// Appends every line of `path` (empty ones included, so numbers stay
// right) to `lines`, without its line end: a line feed, and a carriage
// return right before it (or ending the file); their origins are
// "PATH:N".  Returns false with `error` set when the file cannot be read,
// is not a regular file, or holds a line longer than kMaxRecordFileLine
// (which is refused as soon as it is met, without reading the rest of it).
bool read_record_file(System& system, const std::string& path, RecordLines& lines,
                      std::string* error);

// The lines of `path` one at a time, as read_record_file reads them, for a
// reader that keeps them its own way: calls `take(line, number)` for each
// (empty ones included; the view is valid during the call) until it
// returns false.  Returns false with `error` set as read_record_file does;
// true when every line was taken, or `take` ended the reading.
bool stream_record_file(System& system, const std::string& path,
                        const std::function<bool(std::string_view line, uint32_t number)>& take,
                        std::string* error);

// The same for `text`, the contents of a file named `name`: the origins
// are "NAME:N".  Returns false with `error` set only for a line longer
// than kMaxRecordFileLine.
bool read_record_text(std::string text, const std::string& name, RecordLines& lines,
                      std::string* error);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_RECORDS_RECORD_FILE_H_
