// The words of Windows (system/words.h).
#include "system/words.h"

namespace talven::tools {

const SystemWords& system_words() {
  static constexpr SystemWords kWords = {
      // Windows 10 and later unpack a zip with their own tar.
      "this talven-book was built without libzip, so it cannot read zip "
      "files: unpack the zip (on Windows 10 and later: mkdir DIR, then "
      "tar -xf FILE -C DIR) and give the directory",
      // A task of the Task Scheduler (setup/daily_task.h).
      "",
      Quoting::kWindows,
      "cmd and PowerShell",
      // cmd's cd changes the drive too only with /d.
      "cd /d %r && ",
      // A junction needs no privilege, where a symbolic link does.
      "a junction to this one (mklink /J C:\\CALLS %r, then talven-book init C:\\CALLS ...)",
      "The user's default configuration, %APPDATA%\\talven\\talven.CFG, is made\n"
      "a copy of ROOT\\talven.CFG (Windows lets only a privileged user make a\n"
      "link) when there is none (or the one there leads nowhere), so that\n"
      "talven started in any directory finds this installation; one that\n"
      "points at another installation is kept and named.\n",
      "talven looks for its configuration beside itself first, then in the\n"
      "directory it runs in, then along PATH, then in the user's default\n"
      "directory (%APPDATA%\\talven) and last in %ProgramData%\\talven: a\n"
      "talven.CFG beside the program wins over the one in ROOT.\n",
      // A sharing violation: the C library's words for the errno it is
      // given would be "Permission denied" or "Resource device".
      "in use by another program, which holds it open without letting it be "
      "replaced or removed",
  };
  return kWords;
}

}  // namespace talven::tools
