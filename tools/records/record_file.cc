#include "records/record_file.h"

#include "io/line_reader.h"

namespace talven::tools {

bool read_record_file(const std::string& path, RecordLines& lines,
                      std::string* error) {
  LineReader reader(kMaxRecordFileLine);
  if (!reader.open(path, error)) {
    *error = "cannot open " + *error;
    return false;
  }
  const uint16_t file = lines.origin_file(path);
  std::string_view line;
  while (reader.next(line)) {
    lines.add(line, file, static_cast<uint32_t>(reader.line_number()));
  }
  const std::string stop = reader.stop_error(
      path, std::to_string(kMaxRecordFileLine) +
                " characters (256 or more with its line feed); the search handles "
                "lines of at most 255, so nothing was written");
  if (!stop.empty()) {
    *error = reader.failed() ? "cannot read " + stop : stop;
    return false;
  }
  return true;
}

}  // namespace talven::tools
