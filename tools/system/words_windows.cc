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
      // In PowerShell, with the curl.exe of Windows 10 and later.
      "\\",
      "(curl.exe -R does; Windows 10 and later ship it), in PowerShell",
      "curl.exe -R -O ",
      "mkdir -Force %c; cd %c",
      "talven-book import-uls l_amat.zip (Get-ChildItem l_am_*.zip |\n"
      "      Where-Object LastWriteTime -gt (Get-Item l_amat.zip).LastWriteTime |\n"
      "      Sort-Object LastWriteTime).Name",
  };
  return kWords;
}

}  // namespace talven::tools
