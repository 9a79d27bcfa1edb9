#include "io/record_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace talven::tools {

bool read_record_file(const std::string& path, std::vector<RecordLine>& lines,
                      std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    *error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  std::string text;
  char chunk[1 << 16];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    text.append(chunk, got);
  }
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    *error = "cannot read " + path;
    return false;
  }
  size_t from = 0;
  int64_t number = 0;
  while (from < text.size()) {
    size_t feed = text.find('\n', from);
    size_t end = feed == std::string::npos ? text.size() : feed;
    size_t stop = end;
    if (stop > from && text[stop - 1] == '\r') --stop;  // CR LF, or a last CR
    lines.push_back({text.substr(from, stop - from),
                     path + ":" + std::to_string(++number)});
    from = end + 1;
  }
  return true;
}

}  // namespace talven::tools
