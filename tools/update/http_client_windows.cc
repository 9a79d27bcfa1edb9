#include "update/http_client.h"

namespace talven::tools {

// The Windows build is made without libcurl: the files are downloaded by
// hand, with the curl that Windows 10 and later ship.
const char* http_support_hint() {
  return "this talven-book was built without libcurl, so it cannot download: "
         "download the files by hand (Windows 10 and later ship curl.exe)";
}

}  // namespace talven::tools
