#include "io/zip_archive.h"

namespace talven::tools {

const char* zip_support_hint() {
  return "this talven-book was built without libzip, so it cannot read zip "
         "files: install libzip-dev (apt-get install -y libzip-dev) and build "
         "again, or unpack the zip (unzip FILE -d DIR) and give the directory";
}

}  // namespace talven::tools
