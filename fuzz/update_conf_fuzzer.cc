// Fuzzes the reading of update.conf: KEY = VALUE lines, comments and blank
// lines, the keys `source` and `canada`.  The input is the file's text.
// Settings that read are ones an update can use: a base address of http
// or https ending with '/', Canada's file below it or at its own place;
// settings that do not read name the file and line of the fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "update/update.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talven;
  using namespace talven::tools;
  UpdateSettings settings;
  std::string error;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!parse_update_settings(text, "update.conf", settings, &error)) {
    fuzz::expect(error.starts_with("update.conf:"), "a fault names the file");
    return 0;
  }
  const std::string& base = settings.uls_base;
  fuzz::expect(base.starts_with("http://") || base.starts_with("https://"),
               "the source is an http or https address");
  fuzz::expect(base.ends_with('/'), "the source ends with '/'");
  fuzz::expect(settings.canada_url == kCanadaUrl ||
                   settings.canada_url == base + kMirrorCanadaPath,
               "Canada's file is at its place or below the source");
  return 0;
}
