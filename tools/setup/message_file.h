// The message file as the tool knows it: where the default one is, and
// a check for the blocks and lines the program prints.
//
// The program holds no wording of its own: the heading, the notices, the
// date labels and the month names come from the message file by number
// (settings/message_layout.h), and a number the file does not reach
// prints nothing.  The check walks the file with the program's own walk
// (text mode, pieces of 255 bytes, a line beginning with '#' or ';' a
// separator) and names every block and line in use that is missing or empty, and every
// printed block that holds one of the first 18 lines (which all belong in
// block 1: a separator among them, or a line too few, gives every later
// block another number).
//
// The default message file is built into the tool, and installed beside
// it as well, where an administrator may change it: the copy init makes
// is the first file of the places below that is there, or else the tool's
// own.  So a tool copied anywhere alone (C:\TOOLS\talven-book.exe) still
// lays out a whole installation.
#ifndef TALVEN_TOOLS_SETUP_MESSAGE_FILE_H_
#define TALVEN_TOOLS_SETUP_MESSAGE_FILE_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/text_file.h"
#include "system/system.h"

namespace talven::tools {

// The file name of the message file in an installation and under
// share/talven.
inline constexpr const char* kMessageFileName = "MESSAGES.TXT";

// The default message file built into the tool: the sample MESSAGES.TXT
// of its sources, byte for byte.
std::string_view built_in_message_text();

// Where the default message file is looked for on the disk, for the tool
// at `tool_path` (its own path) in DIR, in this order: DIR/MESSAGES.TXT
// beside the tool, then DIR/../share/talven/MESSAGES.TXT (PREFIX/bin and
// PREFIX/share/talven; the build tree keeps a copy in the same place,
// BUILD/share/talven for BUILD/tools), whether or not they are there.
std::vector<std::string> default_message_places(const std::string& tool_path);

// The first of `default_message_places(tool_path)` that is a file; "" when
// none is, and the built-in text stands in for it.
std::string installed_message_file(System& system, const std::string& tool_path);

// Where the default message file comes from, for a hint: "the default one
// is PATH" for the installed one, else "talven-book init writes the
// default one, which it holds, into an installation that has none".
std::string default_message_hint(System& system, const std::string& tool_path);

// Reads the open message file `file` from its start and returns one
// message per problem, in the order of the numbers: "block N (what it
// is) is missing: the file has M blocks", "block N (...) is empty", the
// same for "message line N", and "block N (...) holds message line L
// (...)".  A block is empty when its lines hold nothing but blanks and
// line feeds; a message line when it holds nothing but blanks before its
// comment.  Empty when the file serves every number in use.
std::vector<std::string> message_file_problems(TextFile& file);

// The message file `bytes` with ", $c" left out of the lines of its
// heading (block 10), for a station that has no text of $c: the default
// heading "Callbook lookup at $O, $c" would otherwise end in ", ".  Blocks
// are counted as the program counts them, for a file whose lines are each
// one piece (shorter than 255 characters), as the default one's are; the
// other bytes are kept as they are.  `changed` says whether it was there.
std::string heading_without_text_c(const std::string& bytes, bool& changed);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_SETUP_MESSAGE_FILE_H_
