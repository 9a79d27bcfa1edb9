#include "records/record_file.h"

#include <memory>

#include "io/line_reader.h"

namespace talven::tools {

namespace {

// Appends the lines of `reader`, named `name`, to `lines`.
bool read_lines(LineReader& reader, const std::string& name, RecordLines& lines,
                std::string* error) {
  const uint16_t file = lines.origin_file(name);
  std::string_view line;
  while (reader.next(line)) {
    lines.add(line, file, static_cast<uint32_t>(reader.line_number()));
  }
  const std::string stop = reader.stop_error(
      name, std::to_string(kMaxRecordFileLine) +
                " characters (256 or more with its line feed); the search handles "
                "lines of at most 255, so nothing was written");
  if (!stop.empty()) {
    *error = reader.failed() ? "cannot read " + stop : stop;
    return false;
  }
  return true;
}

}  // namespace

bool read_record_file(const std::string& path, RecordLines& lines,
                      std::string* error) {
  LineReader reader(kMaxRecordFileLine);
  if (!reader.open(path, error)) {
    *error = "cannot open " + *error;
    return false;
  }
  return read_lines(reader, path, lines, error);
}

bool read_record_text(std::string text, const std::string& name, RecordLines& lines,
                      std::string* error) {
  LineReader reader(kMaxRecordFileLine);
  reader.open(text_source(std::move(text)));
  return read_lines(reader, name, lines, error);
}

}  // namespace talven::tools
