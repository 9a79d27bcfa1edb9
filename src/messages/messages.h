// The message file: numbered blocks and lines of text with '$' codes.
//
// The program holds no wording of its own for the heading, the labels, the
// month names and most notices; they stand in the message file, which is
// opened once at start-up and read from its start by every call.  Lines are
// read in pieces of 255 bytes.  A line whose first character is '#' or ';'
// is a separator: it prints nothing and takes no number.  Every other line
// is ordinary.  A message block is a run of consecutive ordinary lines; a
// message line is any ordinary line, numbered through the whole file.  Both
// count from 1.
#ifndef TALVEN_MESSAGES_MESSAGES_H_
#define TALVEN_MESSAGES_MESSAGES_H_

#include <string>
#include <string_view>

namespace talven {

constexpr size_t kMessagePiece = 255;

// Opens the message file for the rest of the run, replacing any open one.
// Returns false when it cannot be opened.
bool open_messages(std::string_view dos_path);

// Closes the message file (for a new run in the same process).
void close_messages();

// Prints message block n: its lines exactly as read, line feeds included,
// through `expand_text`.  A number below 1 or past the last block, or a
// closed message file, prints nothing.
void show_block(int n);

// Prints message line n cut at its first ';', '#' or line feed, through
// `expand_text`, and then one space.  A number below 1 or past the last
// line prints nothing, not even the space.
void show_line(int n);

// The notice for a file that cannot be opened: "%s " with the path as the
// program composed it, message block 4, message block 2; then the run ends
// with status 1.
[[noreturn]] void end_run_cannot_open(const std::string& path);

// Writes the zero-terminated `text` to standard output with its codes
// replaced: "$$" prints '$', "$I" text_i, "$O" own_call, "$U" text_u, "$V"
// text_v, "$W" a line feed, "$c" text_c; '$' with any other byte prints
// nothing, and a '$' at the end prints nothing.
void expand_text(const char* text);

}  // namespace talven

#endif  // TALVEN_MESSAGES_MESSAGES_H_
