// The words of Linux and the other POSIX systems (system/words.h).
#include "system/words.h"

namespace talven::tools {

const SystemWords& system_words() {
  static constexpr SystemWords kWords = {
      "this talven-book was built without libzip, so it cannot read zip "
      "files: install libzip-dev (apt-get install -y libzip-dev) and build "
      "again, or unpack the zip (unzip FILE -d DIR) and give the directory",
      // A user's systemd timer, or a line of the user's crontab.
      "",
      Quoting::kPosixShell,
      "the shell",
      "cd %r && ",
      "a link to this one (ln -s %r /srv/calls, then talven-book init /srv/calls ...)",
      "The user's default configuration, ~/.config/talven/talven.CFG (or\n"
      "$XDG_CONFIG_HOME/talven/talven.CFG), is made a link to ROOT/talven.CFG\n"
      "when there is none (or the one there leads nowhere), so that talven\n"
      "started in any directory finds this installation; one that points at\n"
      "another installation is kept and named.\n",
      "talven looks for its configuration beside itself first, then in the\n"
      "directory it runs in, then along PATH, then in the user's default\n"
      "directory (~/.config/talven) and last in /etc/talven: a talven.CFG\n"
      "beside the program wins over the one in ROOT.\n",
      // EBUSY's own words say it.
      "",
  };
  return kWords;
}

}  // namespace talven::tools
