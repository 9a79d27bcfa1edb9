#include "update/http_client.h"

namespace talven::tools {

const char* http_support_hint() {
  return "this talven-book was built without libcurl, so it cannot download: "
         "install libcurl4-openssl-dev (apt-get install -y libcurl4-openssl-dev) "
         "and build again";
}

}  // namespace talven::tools
