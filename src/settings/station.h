// The station file: the own call, the WP home and the station texts.
//
// The file is read in pieces of 254 characters.  A piece whose first byte is
// '#' is a comment and is not counted; every other piece, blank ones
// included, is a counted line.  Counted line 0 gives the own call, 3 the
// text of $c, 4 the WP home directory and 10 the text of $V.
#ifndef TALVEN_SETTINGS_STATION_H_
#define TALVEN_SETTINGS_STATION_H_

#include <string>
#include <string_view>

#include "settings/settings.h"

namespace talven {

constexpr size_t kStationPiece = 254;

// The own call from counted line 0: `cut_comment`, then the leading run of
// ASCII letters and digits, in capitals.  "k3abc/p ;x" gives "K3ABC".
std::string own_call_from_line(std::string_view line);

// Reads the station file `path` into `own_call`, `text_c`, `wp_home` and
// `text_v` of `settings`.  Returns false, changing nothing, when it cannot
// be opened.
bool load_station_file(std::string_view path, Settings& settings);

}  // namespace talven

#endif  // TALVEN_SETTINGS_STATION_H_
