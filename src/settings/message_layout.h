// The layout of the message file: its pieces, blocks and lines, the
// numbers the program prints by, and the '$' codes.
//
// The program holds no wording of its own for the heading, the labels, the
// month names and most notices; they stand in the message file.  The file
// is read from its start in pieces of 255 bytes (platform/text_file.h).  A
// piece whose first character is '#' or ';' is a separator: it prints
// nothing and takes no number.  Every other piece is ordinary.  A message
// block is a run of consecutive ordinary pieces; a message line is any
// ordinary piece, numbered through the whole file.  Both count from 1.
//
// `walk_message_file` is the one reading of these rules: the display prints
// through it (display/messages.h) and the book tool checks a message file
// through it, so the two can never number a file differently.  What the
// codes print is `expand_codes`, for the same reason.
#ifndef TALVEN_SETTINGS_MESSAGE_LAYOUT_H_
#define TALVEN_SETTINGS_MESSAGE_LAYOUT_H_

#include <cstddef>
#include <cstring>
#include <string>

#include "platform/text_file.h"

namespace talven {

constexpr size_t kMessagePiece = 255;

// The texts that the '$' codes print.  The station file fills the first
// three; no file fills text_i and text_u.
struct StationTexts {
  std::string own_call;  // $O
  std::string text_c;    // $c
  std::string text_v;    // $V
  std::string text_i;    // $I
  std::string text_u;    // $U
};

// The message blocks the program prints.
enum class MessageBlock {
  kFailureEnd = 2,       // closes every failure notice
  kCannotOpen = 4,       // after the path of a file that cannot be opened
  kNotFound = 5,         // the call is not in the book
  kCrossReference = 6,   // before the lookup of the call a line names
  kDamaged = 8,          // a book or index that cannot be read as it should
  kHeading = 10,         // after start-up, before the lookup
};

// The message lines the program prints: line m (1 to 12) is the name of
// month m; these are the labels after them.
enum class MessageLine {
  kFirstDate = 13,   // before field 5; also the month of a day past the year
  kSecondDate = 14,  // before field 6
  kThirdDate = 15,   // before field 7
  kField13 = 16,
  kField14 = 17,
  kWpText = 18,
};

// The months whose names are message lines 1 to 12.
constexpr int kMonthLines = 12;

// True when the piece (zero-terminated) is a separator.
inline bool is_separator(const char* piece) {
  return piece[0] == '#' || piece[0] == ';';
}

// One piece of the message file as the walk meets it.
struct MessagePiece {
  const char* text = nullptr;  // zero-terminated, line feed included
  bool separator = false;
  // For an ordinary piece: its block and its line.  For a separator: the
  // last block and line begun before it (0 before the first).
  int block = 0;
  int line = 0;
  bool starts_block = false;  // an ordinary piece after a separator or first
};

// Reads `file` from its start and calls `each(const MessagePiece&)` for
// every piece, separators included, in order, until `each` returns false
// or the file ends.  The piece's text is valid during the call only.
template <typename Each>
void walk_message_file(TextFile& file, Each each) {
  file.rewind();
  char text[kMessagePiece + 1];
  MessagePiece piece;
  piece.text = text;
  bool in_block = false;
  while (file.read_piece(text, kMessagePiece) > 0) {
    piece.separator = is_separator(text);
    if (piece.separator) {
      in_block = false;
      piece.starts_block = false;
    } else {
      piece.starts_block = !in_block;
      if (!in_block) {
        in_block = true;
        ++piece.block;
      }
      ++piece.line;
    }
    if (!each(piece)) return;
  }
}

// Writes the zero-terminated `text` through `write` with its codes
// replaced: "$$" writes '$', "$I" text_i, "$O" own_call, "$U" text_u, "$V"
// text_v, "$W" a line feed, "$c" text_c (each text up to its first zero
// byte); '$' with any other byte writes nothing, and a '$' at the end
// writes nothing.  `write(const char* data, size_t size)` takes the runs of
// text (a run may be empty), `write(char c)` the one characters that '$$'
// and '$W' stand for.
template <typename Write>
void expand_codes(const char* text, const StationTexts& texts, Write write) {
  const auto write_text = [&write](const std::string& s) {
    write(s.c_str(), std::strlen(s.c_str()));
  };
  const char* run = text;
  const char* p = text;
  for (; *p != '\0'; ++p) {
    if (*p != '$') continue;
    write(run, static_cast<size_t>(p - run));
    const char code = p[1];
    if (code == '\0') return;
    switch (code) {
      case '$': write('$'); break;
      case 'I': write_text(texts.text_i); break;
      case 'O': write_text(texts.own_call); break;
      case 'U': write_text(texts.text_u); break;
      case 'V': write_text(texts.text_v); break;
      case 'W': write('\n'); break;
      case 'c': write_text(texts.text_c); break;
      default: break;
    }
    ++p;
    run = p + 1;
  }
  write(run, static_cast<size_t>(p - run));
}

}  // namespace talven

#endif  // TALVEN_SETTINGS_MESSAGE_LAYOUT_H_
