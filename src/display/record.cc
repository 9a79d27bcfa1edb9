#include "display/record.h"

#include <cstdio>

#include "display/dates.h"
#include "messages/messages.h"
#include "platform/ascii.h"
#include "wp/wp.h"

namespace talven {

namespace {

constexpr size_t kCallWidth = 6;
constexpr size_t kFieldWidth = 80;

// Label lines of the three dates and of fields 13 and 14.
constexpr int kFirstDateLabel = 13;
constexpr int kSecondDateLabel = 14;
constexpr int kThirdDateLabel = 15;
constexpr int kField13Label = 16;
constexpr int kField14Label = 17;

// Writes a field's bytes, then `tail` (a literal of this file).
void put(const std::string& field, const char* tail) {
  std::fwrite(field.data(), 1, field.size(), stdout);
  std::fputs(tail, stdout);
}

std::string squeezed_call(const char* line) {
  std::string call = get_field(line, 0, kCallWidth);
  squeeze_alnum(call);
  return call;
}

// Prints one date line: the label, the month name (message line 13 for a
// day number past the end of the year), the day and the four-digit year.
void print_date(const std::string& field, int label, bool forward) {
  RecordDate date = parse_date(field);
  show_line(label);
  show_line(date.month);
  date.year = forward ? century_forward(date.year)
                      : century_backward(date.year);
  std::printf("%d, %02d\n", date.day, date.year);
}

}  // namespace

std::string get_field(const char* line, int n, size_t max) {
  const char* p = line;
  int commas = n;
  for (;; ++p) {
    if (*p == '\0' || *p == '\n') return std::string();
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
    if (is_ascii_alnum(c)) text[kept++] = c;
  }
  for (size_t i = kept; i < text.size(); ++i) text[i] = ' ';
}

void print_record(const char* line) {
  // Each step reads its field afresh, so a missing field prints as empty
  // text and never repeats the one before it.  The first line feed ends the
  // line that was open before the record.
  std::fputc('\n', stdout);
  put(squeezed_call(line), "   ");
  put(get_field(line, 12, kCallWidth), "\n");

  put(get_field(line, 3, kFieldWidth), " ");
  std::string field = get_field(line, 4, kFieldWidth);
  if (!field.empty()) put(field, " ");
  put(get_field(line, 1, kFieldWidth), " ");
  put(get_field(line, 2, kFieldWidth), "\n");

  put(get_field(line, 8, kFieldWidth), "\n");

  field = get_field(line, 9, kFieldWidth);
  if (!field.empty()) put(field, ", ");
  field = get_field(line, 10, kFieldWidth);
  if (!field.empty()) put(field, " ");
  put(get_field(line, 11, kFieldWidth), "\n");

  field = get_field(line, 5, kFieldWidth);
  if (!field.empty()) print_date(field, kFirstDateLabel, false);
  field = get_field(line, 6, kFieldWidth);
  if (!field.empty()) print_date(field, kSecondDateLabel, false);
  field = get_field(line, 7, kFieldWidth);
  if (!field.empty()) print_date(field, kThirdDateLabel, true);

  field = get_field(line, 13, kFieldWidth);
  if (!field.empty()) {
    show_line(kField13Label);
    put(field, "\n");
    show_line(kField14Label);
    put(get_field(line, 14, kFieldWidth), "\n");
  }

  wp_lookup(squeezed_call(line));
}

}  // namespace talven
