#include "records/record_file.h"

#include <memory>
#include <string_view>

#include "io/line_reader.h"

namespace talven::tools {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Hands the lines of `reader`, named `name`, to `take` until it returns
// false.
bool take_lines(LineReader& reader, const std::string& name,
                const std::function<bool(std::string_view, uint32_t)>& take, std::string* error) {
  std::string_view line;
  while (reader.next(line)) {
    if (reader.line_number() == 1 && line.starts_with(kByteOrderMark)) {
      line.remove_prefix(kByteOrderMark.size());
    }
    if (!take(line, static_cast<uint32_t>(reader.line_number()))) return true;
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

// Appends the lines of `reader`, named `name`, to `lines`.
bool read_lines(LineReader& reader, const std::string& name, RecordLines& lines,
                std::string* error) {
  const uint16_t file = lines.origin_file(name);
  return take_lines(
      reader, name,
      [&](std::string_view line, uint32_t number) {
        lines.add(line, file, number);
        return true;
      },
      error);
}

bool open_record_file(System& system, LineReader& reader, const std::string& path,
                      std::string* error) {
  if (reader.open(system, path, error)) return true;
  *error = "cannot open " + *error;
  return false;
}

}  // namespace

bool read_record_file(System& system, const std::string& path, RecordLines& lines,
                      std::string* error) {
  LineReader reader(kMaxRecordFileLine);
  return open_record_file(system, reader, path, error) &&
         read_lines(reader, path, lines, error);
}

bool stream_record_file(System& system, const std::string& path,
                        const std::function<bool(std::string_view line, uint32_t number)>& take,
                        std::string* error) {
  LineReader reader(kMaxRecordFileLine);
  return open_record_file(system, reader, path, error) && take_lines(reader, path, take, error);
}

bool read_record_text(std::string text, const std::string& name, RecordLines& lines,
                      std::string* error) {
  LineReader reader(kMaxRecordFileLine);
  reader.open(text_source(std::move(text)));
  return read_lines(reader, name, lines, error);
}

}  // namespace talven::tools
