#include "base/comment.h"

namespace talven {

namespace {

bool ends_value(char c) {
  return c == '\0' || c == '\n' || c == ';' || c == '#';
}

}  // namespace

std::string cut_comment(std::string_view text) {
  size_t stop = 0;
  while (stop < text.size() && !ends_value(text[stop])) ++stop;
  return std::string(text.substr(0, stop));
}

std::string clean_value(std::string_view line) {
  size_t i = 0;
  while (i < line.size()) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (!((c >= 0x01 && c <= 0x14) || c >= 0x80)) break;
    ++i;
  }
  size_t stop = i;
  while (stop < line.size() && !ends_value(line[stop])) ++stop;
  while (stop > i && line[stop - 1] == ' ') --stop;
  return std::string(line.substr(i, stop - i));
}

}  // namespace talven
