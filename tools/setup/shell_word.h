// Commands that the tool prints for a user to paste, or writes into a
// crontab: each argument as one word of the POSIX shell.
#ifndef TALVEN_TOOLS_SETUP_SHELL_WORD_H_
#define TALVEN_TOOLS_SETUP_SHELL_WORD_H_

#include <string>
#include <string_view>

namespace talven::tools {

// `text` as one word of the POSIX shell: as it is when it is not empty and
// holds only letters, digits and "%+,-./:=@_" (none of which the shell
// treats specially there), else in single quotes, each "'" in it written
// as "'\''".  "/srv/calls" stays so; "/home/me/my calls" gives
// "'/home/me/my calls'"; "" gives "''".
std::string shell_word(std::string_view text);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_SETUP_SHELL_WORD_H_
