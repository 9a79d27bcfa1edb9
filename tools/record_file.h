// Reading the record files a build starts from.
//
// A record file holds one record per line in the book format, with line
// feeds or carriage return and line feed pairs at the ends of lines; the
// last line may lack its line end.  Each line keeps its origin, "FILE:N",
// for the messages of the build.
#ifndef TALVEN_TOOLS_RECORD_FILE_H_
#define TALVEN_TOOLS_RECORD_FILE_H_

#include <string>
#include <vector>

#include "book_build.h"

namespace talven::tools {

// Appends every line of `path` (empty ones included, so numbers stay
// right) to `lines`, without its line end: a line feed, and a carriage
// return right before it (or ending the file).  Returns false with `error`
// set when the file cannot be read.
bool read_record_file(const std::string& path, std::vector<RecordLine>& lines,
                      std::string* error);

// Turns the non-empty lines "CALL,TEXT" into WP lines: the call is what
// stands before the first comma, the text everything after it.  A line
// without a comma is listed in `problems`.
std::vector<WpLine> wp_lines_from_records(const std::vector<RecordLine>& lines,
                                          std::vector<std::string>& problems);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_RECORD_FILE_H_
