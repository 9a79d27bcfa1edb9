// The words of Windows (system/words.h).
#include "system/words.h"

namespace talven::tools {

const SystemWords& system_words() {
  static constexpr SystemWords kWords = {
      // The Windows build is made without libzip; Windows 10 and later
      // unpack a zip with their own tar.
      "this talven-book was built without libzip, so it cannot read zip "
      "files: unpack the zip (on Windows 10 and later: mkdir DIR, then "
      "tar -xf FILE -C DIR) and give the directory",
      // Windows has neither systemd nor cron, and the tool does not set up
      // its Task Scheduler: the user makes the task, with the command it is
      // to run.
      "the daily update is set up as a systemd timer or a crontab line, which only Linux "
      "and the other POSIX systems have; on Windows, make a daily task in the Task "
      "Scheduler that runs  \"%t\" update \"%r\"",
  };
  return kWords;
}

}  // namespace talven::tools
