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

// Builds ROOT/wp/WP_SYS.NDX and ROOT/wp/WP.SYS (32 spaces, then the text,
// filled with zero bytes), refusing bad calls and long texts (kRecord),
// more texts than WP.SYS can hold (kSize, as soon as there are more) and
// two texts for one call (kDuplicate); at most 1,000 refusals are listed,
// and one more counts the others.  The texts are sorted in runs on a
// temporary file beside the WP files when there are many (records/
// line_sorter.h), so the memory the build takes stays within some 100 MB.
// Same contract for refusals, failures and writing as build_books.
Outcome build_wp(System& system, const std::string& root, std::vector<WpLine>& lines,
                 const BuildOptions& options);

// What `talven-book wp` asks for: the WP files below `root` from the
// CALL,TEXT lines of the file `from`.
struct WpRequest {
  std::string root;
  std::string from;
  BuildOptions options;
};

// Refuses a ROOT that is not a directory (root_refusal, book/build.h);
// reads `from` (records/record_file.h; a file that cannot be read is
// refused, kSource), its lines "CALL,TEXT" (the call is what stands before
// the first comma, the text everything after it; empty lines are skipped,
// a line without a comma is refused, kRecord) one at a time, and builds
// the WP files from them as `build_wp` does.
Outcome build_wp_from_file(System& system, const WpRequest& request);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_BOOK_WP_BUILD_H_
