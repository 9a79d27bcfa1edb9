// Values as book fields and lines that fit the book: commas and control
// bytes never reach a field, and a line is cut where the display can lose
// text, never in its call or dates.
#include "records/record_fields.h"

#include <gtest/gtest.h>

#include <string>

namespace talven::tools {
namespace {

TEST(RecordFields, ValuesAsTheBookHoldsThem) {
  const struct {
    std::string text;
    std::string value;
  } cases[] = {
      {"SMITH, JOHN", "SMITH JOHN"},
      {"123 MAIN ST,APT 4", "123 MAIN ST APT 4"},
      {"A ,B", "A B"},
      {"  PADDED  ", "PADDED"},
      {"TAB\tAND\x7f" "DEL", "TAB AND DEL"},
      {std::string("NUL\0X", 5), "NUL X"},
      {",,", ""},
      // Cut to the display's width, and the space the cut leaves dropped.
      {std::string(79, 'A') + " B", std::string(79, 'A')},
      {std::string(100, 'N'), std::string(kFieldWidth, 'N')},
  };
  for (const auto& c : cases) EXPECT_EQ(book_value(c.text), c.value) << c.text;
}

TEST(RecordFields, LinesAreCutToFitTheBook) {
  RecordFields f;
  f[0] = "K 3ABC";
  f[1] = std::string(80, 'N');
  f[6] = "20015";
  f[7] = "45015";
  f[8] = std::string(79, 'S') + "T";
  f[9] = std::string(74, 'C') + " " + std::string(5, 'D');
  fit_line(f);
  // 270 characters cut to 254 (255 with the line feed): the three longest
  // fields lose their ends by turns, 6, 5 and 5 characters; the call and
  // the dates stay whole, and the space a cut leaves at an end goes too.
  EXPECT_EQ(join_fields(f), "K 3ABC," + std::string(74, 'N') + ",,,,,20015,45015," +
                                std::string(75, 'S') + "," + std::string(74, 'C') + ",,,,,");

  RecordFields short_line;
  short_line[0] = "W1AW";
  short_line[1] = "HILLTOP RADIO CLUB";
  fit_line(short_line);
  EXPECT_EQ(join_fields(short_line), "W1AW,HILLTOP RADIO CLUB,,,,,,,,,,,,,");
}

}  // namespace
}  // namespace talven::tools
