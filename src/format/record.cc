/*
 * Reads fields of a comma-separated line by counting commas from its start, so each call scans the
 * line afresh. record_call feeds get_field's result to squeeze_alnum, while cross_reference_target
 * scans on its own, bounded by the view's size.
 */
#include "format/record.h"

#include "base/ascii.h"
#include "format/book_limits.h"
#include "format/call_key.h"

namespace talven {

std::string get_field(const char* line, int n, size_t max) {
  const char* p = line;
  int commas = n;
  for (;; ++p) {
    if (*p == '\0' || *p == '\n') return std::string();
    // Checked before the comma is counted, so an empty field starts on its own closing comma: in
    // "A,,C", n = 1 stops at the second comma.
    if (commas == 0) break;
    if (*p == ',') --commas;
  }
  const char* start = p;
  while (*p != '\0' && *p != ',' && static_cast<size_t>(p - start) < max) ++p;
  return std::string(start, p);
}

void squeeze_alnum(std::string& text) {
  size_t kept = 0;
  for (char c : text) {
    // kept never passes the read position, so no unread character is overwritten.
    if (is_ascii_alnum(c)) text[kept++] = c;
  }
  for (size_t i = kept; i < text.size(); ++i) text[i] = ' ';
}

std::string record_call(const char* line) {
  std::string call = get_field(line, 0, kCallWidth);
  squeeze_alnum(call);
  return call;
}

std::optional<std::string> cross_reference_target(std::string_view line) {
  int commas = 0;
  size_t after_comma = 0;
  size_t end = 0;
  for (; end < line.size() && line[end] != '\0' && line[end] != '\n'; ++end) {
    if (line[end] == ',' && ++commas == 1) after_comma = end + 1;
  }
  if (commas != 1) return std::nullopt;
  std::string target;
  for (size_t i = after_comma;
       i < end && target.size() < static_cast<size_t>(kCallFieldLength); ++i) {
    target += line[i];
  }
  return target;
}

}  // namespace talven
