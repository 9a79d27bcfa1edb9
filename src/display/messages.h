// Printing from the message file: numbered blocks and lines of text with
// '$' codes.
//
// The message file is opened once at start-up and read from its start by
// every call, numbered as settings/message_layout.h lays it out.  Every
// text taken from the file is written through `expand_text`, which
// replaces the '$' codes with the station's texts.
#ifndef TALVEN_DISPLAY_MESSAGES_H_
#define TALVEN_DISPLAY_MESSAGES_H_

#include <cstdint>
#include <string_view>

#include "platform/text_file.h"
#include "settings/message_layout.h"

namespace talven {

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
  // replaced as `expand_codes` replaces them.
  void expand_text(const char* text) const;

  // Reads from the disk since the file was opened.
  int64_t reads() const { return file_.reads(); }

 private:
  TextFile file_;
  const StationTexts& texts_;
};

}  // namespace talven

#endif  // TALVEN_DISPLAY_MESSAGES_H_
