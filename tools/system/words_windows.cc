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
      // A task of the Task Scheduler (setup/daily_task.h).
      "",
  };
  return kWords;
}

}  // namespace talven::tools
