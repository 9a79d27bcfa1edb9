// The WP lookup: the one text the WP files hold for a printed record's call.
//
// The WP files lie in the directory "wp" below the station's WP home:
// WP_SYS.NDX, a sorted headerless table of 10-byte entries (six key bytes
// and a little-endian signed record number, see wp_key.h), and WP.SYS, a
// headerless table of 194-byte records whose bytes 32 to 193 hold the text.
// Paths are composed by plain concatenation ("\\wp", "\\WP_SYS.NDX",
// "\\WP.SYS"), with no length limit, and opened through the platform layer.
// Both files are read only at computed positions: one entry per read of the
// index, one 194-byte read of WP.SYS.  Each file is opened and closed within
// one call; nothing is cached.
#ifndef TALVEN_WP_WP_H_
#define TALVEN_WP_WP_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace talven {

// Looks `call` (the record's squeezed first field, at most six characters)
// up in the WP files below g_settings.wp_home and prints message line 18 and
// the WP text when the index maps the cleaned call to a record number of 0
// or more.  Prints nothing for a call that the index does not hold, a
// negative record number or a record past the end of WP.SYS.  When a WP
// file cannot be opened, prints "Cannot open <path>\n" and ends the run
// with kStatusFailure.
void wp_lookup(std::string_view call);

// The run of ASCII letters and digits that follows the leading spaces (byte
// 32 only) of `call`, up to the first other byte; possibly empty.
std::string wp_clean_call(std::string_view call);

// Searches `wp_dir`\WP_SYS.NDX for the WP key of `call` (make_wp_key).
// Returns the record number of the matching entry (negative when the entry
// says the call has no text), or -1 when the index holds no matching entry
// or an entry read falls short.  When the index cannot be opened, prints
// "Cannot open <index path>\n" and ends the run with kStatusFailure.
int32_t wp_find_record(std::string_view wp_dir, std::string_view call);

// Prints message line 18 and the text of record `record` (0 or more) of
// `wp_dir`\WP.SYS: the bytes up to the text's first zero byte, or all 162
// when it has none, then two line feeds.  Prints nothing when the record
// lies (partly) past the end of the file.  When WP.SYS cannot be opened,
// prints "Cannot open <record path>\n" and ends the run with kStatusFailure.
void wp_print_text(std::string_view wp_dir, int32_t record);

}  // namespace talven

#endif  // TALVEN_WP_WP_H_
