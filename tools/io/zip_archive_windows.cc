#include "io/zip_archive.h"

namespace talven::tools {

// The Windows build is made without libzip; Windows 10 and later unpack a
// zip with their own tar.
const char* zip_support_hint() {
  return "this talven-book was built without libzip, so it cannot read zip "
         "files: unpack the zip (on Windows 10 and later: mkdir DIR, then "
         "tar -xf FILE -C DIR) and give the directory";
}

}  // namespace talven::tools
