// The configuration file: where the station file, the books and the message
// file are.
//
// The file is named after the program with the extension ".CFG" and is
// looked for beside the program, then by its bare name in the current
// directory and along PATH, and last in the user's and the system's default
// directories.  It is read twice from one open file: once in
// pieces of 80 characters for values 1 and 2 (station file, book root), and
// once in pieces of 255 characters to choose the message file among the
// value lines from the third on.  The two readings judge lines by different
// rules (see `read_config_value` and `choose_message_file`).
#ifndef TALVEN_SETTINGS_CONFIG_H_
#define TALVEN_SETTINGS_CONFIG_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/config_places.h"
#include "platform/text_file.h"
#include "settings/settings.h"

namespace talven {

// Piece sizes of the two readings.
constexpr size_t kFirstReadingPiece = 80;
constexpr size_t kSecondReadingPiece = 255;

// The configuration file name for a program path: the path up to the first
// '.' of its file-name part (after the last '/' or '\'), or the whole path
// when that part has none, followed by ".CFG".
std::string make_config_name(std::string_view program_path);

// Reduces a configuration path to its bare name: the run of ASCII letters and
// digits just before the first '.' of the file-name part, and everything
// from that '.' on.  "C:\CALLS\MY-LOOK.CFG" gives "LOOK.CFG".
std::string bare_config_name(std::string_view config_path);

// Opens the configuration file of `program_path` into `config`: the name
// beside the program, or else its bare name found in the current directory
// or along the PATH that `environment` gives (entries separated by ':'),
// or else, when none of these holds it, in the default directories of
// platform/config_places.h (the user's, then the system's), which are only
// then asked for.  Sets `config_path` to the path it was opened by (the
// name beside the program, or the full path a search found; empty when no
// search found it).  Returns false when it opens none of these ways.
bool open_configuration(std::string_view program_path,
                        EnvironmentReader environment, TextFile& config,
                        std::string& config_path);

// Reads pieces of at most 80 characters until one cleans to a non-empty
// value and stores it in `field`.  Returns true when a value was found;
// false at the end of the file, with `field` left empty.
bool read_config_value(TextFile& config, std::string& field);

// Reads `config` from its start again and stores in `destination` the value
// line that `message_set` selects, uncleaned, from its first byte after
// leading spaces to the end of its piece.  Returns true when a line matched
// `message_set`; false when the default (the third value line, or the empty
// text when there is none) was taken.
bool choose_message_file(TextFile& config, int8_t message_set,
                         std::string& destination);

// Both readings, as a run makes them: values 1 and 2 into
// `settings.station_path` and `settings.book_root` (empty where the file
// has none), then the message file that `settings.message_set` chooses.
// Returns that message file's path, cleaned (empty when there is none).
std::string read_configuration(TextFile& config, Settings& settings);

}  // namespace talven

#endif  // TALVEN_SETTINGS_CONFIG_H_
