// Reading the record files a build starts from.
//
// A record file holds one record per line in the book format, with line
// feeds or carriage return and line feed pairs at the ends of lines; the
// last line may lack its line end.  Each line keeps its origin, "FILE:N",
// for the messages of the build.
#ifndef TALVEN_TOOLS_IO_RECORD_FILE_H_
#define TALVEN_TOOLS_IO_RECORD_FILE_H_

#include <string>
#include <vector>

namespace talven::tools {

// One record line, without its line end.  `origin` names where it came
// from ("us.txt:12") and starts every message about it; when it is empty
// the messages say "US book record 12" (the line's place in its vector,
// counted from 1).
struct RecordLine {
  std::string text;
  std::string origin;
};

// Appends every line of `path` (empty ones included, so numbers stay
// right) to `lines`, without its line end: a line feed, and a carriage
// return right before it (or ending the file).  Returns false with `error`
// set when the file cannot be read.
bool read_record_file(const std::string& path, std::vector<RecordLine>& lines,
                      std::string* error);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_IO_RECORD_FILE_H_
