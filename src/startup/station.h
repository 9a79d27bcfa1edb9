// The station file: the own call and the station texts of the settings.
//
// The file is read in pieces of 254 characters.  A piece whose first byte is
// '#' is a comment and is not counted; every other piece, blank ones
// included, is a counted line.  Counted line 0 gives the own call, 3 the
// text of $c, 4 the WP home directory and 10 the text of $V.
#ifndef TALVEN_STARTUP_STATION_H_
#define TALVEN_STARTUP_STATION_H_

#include <string>
#include <string_view>

namespace talven {

constexpr size_t kStationPiece = 254;

// The text up to, not including, its first line feed, ';' or '#' (or its
// end).  Nothing else is removed: leading and trailing blanks stay.
std::string cut_comment(std::string_view text);

// The own call from counted line 0: `cut_comment`, then the leading run of
// ASCII letters and digits, in capitals.  "k3abc/p ;x" gives "K3ABC".
std::string own_call_from_line(std::string_view line);

// Opens the file named by `station_path`, fills `own_call`, `text_c`,
// `wp_home` and `text_v`, and closes it.  When it cannot be opened, prints
// "%s " with the path, message blocks 4 and 2, and ends the run (status 1).
void load_station_file();

}  // namespace talven

#endif  // TALVEN_STARTUP_STATION_H_
