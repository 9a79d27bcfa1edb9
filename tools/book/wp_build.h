// Building an installation's WP files from CALL,TEXT lines.
//
// WP_SYS.NDX gets one 10-byte entry per call in the program's WP key order
// and WP.SYS one 194-byte record per text (format/wp_format.h), written
// beside their places and renamed into them together, as the books are.
#ifndef TALVEN_TOOLS_BOOK_WP_BUILD_H_
#define TALVEN_TOOLS_BOOK_WP_BUILD_H_

#include <string>
#include <vector>

#include "book/build.h"
#include "records/record_lines.h"

namespace talven::tools {

// One WP text: the call (1 to 6 ASCII letters and digits; small letters
// become capitals) and the text printed for it (at most 162 bytes, no NUL,
// carriage return or line feed).
struct WpLine {
  std::string call;
  std::string text;
  std::string origin;  // as for RecordLine; "WP record N" when empty
};

// Turns the non-empty lines "CALL,TEXT" into WP lines: the call is what
// stands before the first comma, the text everything after it.  A line
// without a comma is listed in `problems`.
std::vector<WpLine> wp_lines_from_records(const RecordLines& lines,
                                          std::vector<std::string>& problems);

// Builds ROOT/wp/WP_SYS.NDX and ROOT/wp/WP.SYS (32 spaces, then the text,
// filled with zero bytes), refusing bad calls, long texts and two texts
// for one call.  Same contract for problems and writing as build_books.
BuildResult build_wp(const std::string& root, std::vector<WpLine>& lines,
                     const BuildOptions& options);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_BOOK_WP_BUILD_H_
