// Commands that the tool prints for a user to paste, or writes into a
// crontab: each argument as one word of the system's shells.
#ifndef TALVEN_TOOLS_SETUP_SHELL_WORD_H_
#define TALVEN_TOOLS_SETUP_SHELL_WORD_H_

#include <string>
#include <string_view>

#include "system/words.h"

namespace talven::tools {

// `text` as one word of the system's shells (system/words.h), as it is
// when it is not empty and holds only letters, digits, the system's path
// separators and characters no shell treats specially there:
// - the POSIX shell's (kPosixShell): "%+,-./:=@_" besides; anything else in
//   single quotes, each "'" in it written as "'\''": "/srv/calls" stays
//   so, "/home/me/my calls" gives "'/home/me/my calls'", "" gives "''";
// - cmd's and PowerShell's (kWindows): "+,-./:=@_" and '\' besides;
//   anything else in double quotes, each '"' doubled: "C:\Ham Radio" gives
//   "\"C:\Ham Radio\"".
std::string shell_word(std::string_view text, Quoting quoting = system_words().quoting);

// `words` (from system/words.h) with "%r" made `root` as a shell word.
std::string with_root(std::string_view words, std::string_view root);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_SETUP_SHELL_WORD_H_
