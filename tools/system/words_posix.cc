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
  };
  return kWords;
}

}  // namespace talven::tools
