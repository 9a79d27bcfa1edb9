// Text-mode reading of the small text files: configuration, station and
// message files.
//
// The files are read as a DOS program reads them in text mode: every
// carriage return is dropped wherever it stands, and a byte 0x1A ends the
// data.  Lines are taken in pieces of a greatest length that the caller
// chooses: a piece is a whole line with its line feed, or as many characters
// of a longer line as fit, the rest of which is the next piece.
#ifndef TALVEN_PLATFORM_TEXT_FILE_H_
#define TALVEN_PLATFORM_TEXT_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/file.h"

namespace talven {

struct TextFile {
  FileHandle file;
  int64_t next_read = 0;  // byte position of the next read from the file
  size_t begin = 0;       // unread bytes are buffer[begin, end)
  size_t end = 0;
  bool ended = false;     // a 0x1A byte or the end of the file was met
  bool whole = false;     // the buffer holds the whole file from byte 0
  char buffer[4096];
};

// Opens `dos_path` for text reading.  Returns false when it cannot be opened
// (`text` is then closed).
bool open_text(TextFile& text, std::string_view dos_path);

// True while `text` holds an open file.
inline bool text_is_open(const TextFile& text) { return text.file.is_open(); }

// Closes the file.
void close_text(TextFile& text);

// Sets the reading position back to the start of the file.  A file that
// fitted into the buffer on its first read (a message file, as a rule) is
// read again from the buffer, without another read from the disk.
void rewind_text(TextFile& text);

// Reads the next piece of at most `max_chars` characters into `piece`, which
// must have room for max_chars + 1 bytes, and terminates it with a zero
// byte.  The piece ends after its line feed or when it is full.  Returns the
// number of characters stored (a zero byte in the data counts as one), or 0
// at the end of the data; a failed read counts as the end.
size_t read_piece(TextFile& text, char* piece, size_t max_chars);

}  // namespace talven

#endif  // TALVEN_PLATFORM_TEXT_FILE_H_
