// The WP lookup: the one text the WP files hold for a printed record's call.
//
// The WP files lie in the directory "wp" below the station's WP home (see
// format/wp_format.h).  Paths are composed by plain concatenation ("\wp",
// "\WP_SYS.NDX", "\WP.SYS"), with no length limit.  The directory is opened
// once and both files through it, so the pair that the book tool switches
// together is read as one.  The index is bisected one entry at a time at
// computed positions, through a block of the file held in memory
// (platform/file.h) that gives each entry as a read of it would; WP.SYS is
// read with one 194-byte read.  Nothing is printed here: the result says
// what the run shows.
#ifndef TALVEN_LOOKUP_WP_LOOKUP_H_
#define TALVEN_LOOKUP_WP_LOOKUP_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/file.h"

namespace talven {

// The WP text of the call: the bytes of the record's text up to its first
// zero byte, or all 162.
struct WpText {
  std::string text;
};
// The WP files hold no text for the call: the index does not hold the
// call, its record number is negative, or the record lies (partly) past
// the end of WP.SYS.
struct WpNone {};
// A WP file cannot be opened: `path` as composed.
struct WpCannotOpen {
  std::string path;
};
using WpResult = std::variant<WpText, WpNone, WpCannotOpen>;

// Looks `call` (the record's squeezed first field, at most six characters)
// up in the WP files below `wp_home`.  WP.SYS is opened only when the index
// gives a record number of 0 or more.
WpResult wp_lookup(std::string_view wp_home, std::string_view call);

// The run of ASCII letters and digits that follows the leading spaces (byte
// 32 only) of `call`, up to the first other byte; possibly empty.
std::string wp_clean_call(std::string_view call);

// Searches the open index `index` for the WP key of `call` (make_wp_key).
// Returns the record number of the matching entry (negative when the entry
// says the call has no text), or -1 when the index holds no matching entry
// or an entry read falls short.
int32_t wp_find_record(const FileHandle& index, std::string_view call);

}  // namespace talven

#endif  // TALVEN_LOOKUP_WP_LOOKUP_H_
