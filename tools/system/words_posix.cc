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
      "/",
      "(wget -N does)",
      "wget -N ",
      "mkdir -p %c && cd %c",
      "talven-book import-uls l_amat.zip $(find . -name 'l_am_*.zip' -newer l_amat.zip \\\n"
      "      -printf '%T@ %p\\n' | sort -n | cut -d' ' -f2)",
  };
  return kWords;
}

}  // namespace talven::tools
