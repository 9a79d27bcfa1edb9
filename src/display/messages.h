// The message file: numbered blocks and lines of text with '$' codes.
//
// The program holds no wording of its own for the heading, the labels, the
// month names and most notices; they stand in the message file, which is
// opened once at start-up and read from its start by every call.  Lines are
// read in pieces of 255 bytes.  A line whose first character is '#' or ';'
// is a separator: it prints nothing and takes no number.  Every other line
// is ordinary.  A message block is a run of consecutive ordinary lines; a
// message line is any ordinary line, numbered through the whole file.  Both
// count from 1.  Every text taken from the file is written through
// `expand_text`, which replaces the '$' codes with the station's texts.
#ifndef TALVEN_DISPLAY_MESSAGES_H_
#define TALVEN_DISPLAY_MESSAGES_H_

#include <string>
#include <string_view>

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

class MessageFile {
 public:
  // The codes print `texts`, which must outlive the message file and may
  // be filled after it is opened.
  explicit MessageFile(const StationTexts& texts) : texts_(texts) {}

  // Opens the message file, replacing any open one.  Returns false when it
  // cannot be opened.
  bool open(std::string_view dos_path) { return file_.open(dos_path); }

  // Prints message block n: its lines exactly as read, line feeds included,
  // through `expand_text`.  A number below 1 or past the last block, or a
  // closed message file, prints nothing.
  void show_block(int n);
  void show(MessageBlock block) { show_block(static_cast<int>(block)); }

  // Prints message line n cut at its first ';', '#' or line feed, through
  // `expand_text`, and then one space.  A number below 1 or past the last
  // line prints nothing, not even the space.
  void show_line(int n);
  void show(MessageLine line) { show_line(static_cast<int>(line)); }

  // Writes the zero-terminated `text` to standard output with its codes
  // replaced: "$$" prints '$', "$I" text_i, "$O" own_call, "$U" text_u,
  // "$V" text_v, "$W" a line feed, "$c" text_c; '$' with any other byte
  // prints nothing, and a '$' at the end prints nothing.
  void expand_text(const char* text) const;

  // Reads from the disk since the file was opened.
  int64_t reads() const { return file_.reads(); }

 private:
  TextFile file_;
  const StationTexts& texts_;
};

}  // namespace talven

#endif  // TALVEN_DISPLAY_MESSAGES_H_
