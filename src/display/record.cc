#include "display/record.h"

#include <cstdio>
#include <string>

#include "format/book_limits.h"
#include "format/record.h"

namespace talven {

namespace {

// Writes a field's bytes, then `tail` (a literal of this file).
void put(const std::string& field, const char* tail) {
  std::fwrite(field.data(), 1, field.size(), stdout);
  std::fputs(tail, stdout);
}

// Prints one date line: the label, the month name (message line 13 for a
// day number past the end of the year), the day and the four-digit year.
void print_date(const std::string& field, MessageLine label, bool forward,
                MessageFile& messages, const YearClock& today) {
  RecordDate date = parse_date(field);
  messages.show(label);
  messages.show_line(date.month);
  date.year = forward ? century_forward(date.year, today())
                      : century_backward(date.year, today());
  std::printf("%d, %02d\n", date.day, date.year);
}

}  // namespace

void print_record(const char* line, MessageFile& messages,
                  const YearClock& today) {
  // Each step reads its field afresh, so a missing field prints as empty
  // text and never repeats the one before it.  The first line feed ends the
  // line that was open before the record.
  std::fputc('\n', stdout);
  put(record_call(line), "   ");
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
  if (!field.empty()) {
    print_date(field, MessageLine::kFirstDate, false, messages, today);
  }
  field = get_field(line, 6, kFieldWidth);
  if (!field.empty()) {
    print_date(field, MessageLine::kSecondDate, false, messages, today);
  }
  field = get_field(line, 7, kFieldWidth);
  if (!field.empty()) {
    print_date(field, MessageLine::kThirdDate, true, messages, today);
  }

  field = get_field(line, 13, kFieldWidth);
  if (!field.empty()) {
    messages.show(MessageLine::kField13);
    put(field, "\n");
    messages.show(MessageLine::kField14);
    put(get_field(line, 14, kFieldWidth), "\n");
  }
}

}  // namespace talven
