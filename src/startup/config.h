// The configuration file: where the station file, the books and the message
// file are.
//
// The file is named after the program with the extension ".CFG" and is
// looked for beside the program, then by its bare name in the current
// directory and along PATH.  It is read twice: once in pieces of 80
// characters for values 1 and 2 (station file, book root), and once in
// pieces of 255 characters to choose the message file among the value lines
// from the third on.  The two readings judge lines by different rules (see
// `read_config_value` and `choose_message_file`).
#ifndef TALVEN_STARTUP_CONFIG_H_
#define TALVEN_STARTUP_CONFIG_H_

#include <string>
#include <string_view>

#include "platform/text_file.h"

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

// Cleans a value line: skips leading bytes 0x01 to 0x14 and 0x80 to 0xFF,
// copies up to the end of the text, the first line feed, ';' or '#', and
// removes trailing spaces (0x20 only).  Leading and inner spaces and tabs
// stay.
std::string clean_value(std::string_view line);

// Reads pieces of at most 80 characters until one cleans to a non-empty
// value and stores it in `field`.  Returns true when a value was found;
// false at the end of the file, with `field` left empty.
bool read_config_value(TextFile& config, std::string& field);

// Forms and opens the configuration file for `program_path`, searching for
// its bare name in the current directory and along PATH when it is not
// beside the program, and reads values 1 and 2 into `station_path` and
// `book_root` of the settings.  Fills `config_path`.  Ends the run (status
// 1) with "%s Config file cannot be opened.\n\n" when the file opens neither
// way.
void open_configuration(std::string_view program_path);

// Reads the configuration file again by `config_path` and stores in
// `destination` the value line that `message_set` selects, uncleaned, from
// its first byte after leading spaces to the end of its piece.  Returns true
// when a line matched `message_set`; false when the default (the third
// value line, or the empty text when there is none) was taken.  Ends the run
// (status 1) with "Cannot open %s" when the file cannot be opened again.
bool choose_message_file(std::string& destination);

// Chooses, cleans and opens the message file, which stays open for the rest
// of the run.  Ends the run (status 1) with "Cannot open %s" and the cleaned
// name when it cannot be opened.
void open_message_file();

}  // namespace talven

#endif  // TALVEN_STARTUP_CONFIG_H_
