// The wire of a POSIX build without libcurl: there is none, and update
// says how to download by hand (update/manual_steps.h).
#include "update/http_client.h"
#include "update/http_wire.h"

namespace talven::tools {

bool http_support() { return false; }

std::unique_ptr<HttpWire> make_http_wire(std::string* error) {
  *error = http_support_hint();
  return nullptr;
}

}  // namespace talven::tools
