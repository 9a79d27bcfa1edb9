#include "display/record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/dates.h"
#include "display/messages.h"
#include "testing/installation.h"

namespace talven {
namespace {

using testing::capture_stdout;
using testing::TempDir;
using testing::write_file;

// The marker message file open, and today's year 1995.
class PrintRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(dir_.path + "/MSG.TXT", testing::kMarkerMessages);
    ASSERT_TRUE(messages_.open(dir_.path + "/MSG.TXT"));
  }

  std::string print(const std::string& line) {
    return capture_stdout(
        [&] { print_record(line.c_str(), messages_, [] { return int16_t{1995}; }); });
  }

  TempDir dir_;
  StationTexts texts_;
  MessageFile messages_{texts_};
};

TEST_F(PrintRecord, WorkedExample) {
  EXPECT_EQ(print("K 3ABC,B,C,D,,95032,,99365,I,J,,L,M,N,O\n"),
            "\n"
            "K3ABC    M\n"
            "D B C\n"
            "I\n"
            "J, L\n"
            "L13 M2 1, 1995\n"
            "L15 M12 31, 1999\n"
            "L16 N\n"
            "L17 O\n"
            "\n");
}

TEST_F(PrintRecord, ShortLine) {
  EXPECT_EQ(print("K 3ABC,B,C\n"),
            "\n"
            "K3ABC    \n"
            " B C\n"
            "\n"
            "\n"
            "\n");
}

TEST_F(PrintRecord, LayoutCases) {
  struct Case {
    const char* name;
    std::string line;
    std::string expected;
  };
  const Case cases[] = {
      {"every field, line feed after field 14",
       "W1AW,F1,F2,F3,F4,95001,96060,00366,F8,F9,F10,F11,F12,F13,F14,F15\n",
       "\nW1AW   F12\nF3 F4 F1 F2\nF8\nF9, F10 F11\n"
       "L13 M1 1, 1995\nL14 M2 29, 1896\nL15 M12 31, 2000\n"
       "L16 F13\nL17 F14\n"},
      {"the same two-digit year backward and forward",
       "W1AW,,,,,97001,97001,97001,,,,,,\n",
       "\nW1AW   \n  \n\n\nL13 M1 1, 1897\nL14 M1 1, 1897\n"
       "L15 M1 1, 1997\n"},
      {"a day past the year prints line 13 as its month",
       "W1AW,,,,,95366,,95000,,,,,\n",
       "\nW1AW   \n  \n\n\nL13 L13 0, 1995\nL15 M1 0, 1995\n"},
      {"00 is a leap year in 1900; the date ignores the line feed",
       "W1AW,,,,,00060\n", "\nW1AW   \n  \n\n\nL13 M2 29, 1900\n"},
      {"field 13 empty: no line 16 or 17 whatever field 14 holds",
       "W1AW,,,,,,,,,,,,,,F14\n", "\nW1AW   \n  \n\n\n"},
      {"field 13 not empty, field 14 missing",
       "W1AW,,,,,,,,,,,,,F13\n", "\nW1AW   \n  \n\n\nL16 F13\n\nL17 \n"},
      {"field 0 is cut to six before it is squeezed; field 1 carries the "
       "line feed",
       "K 3ABCD,B\n", "\nK3ABC    \n B\n \n\n\n"},
      {"field 0 carries the line feed", "W1AW\n", "\nW1AW    \n  \n\n\n"},
      {"field 12 is cut to six", "W1AW,,,,,,,,,,,,ABCDEFGH\n",
       "\nW1AW   ABCDEF\n  \n\n\n"},
      {"high bytes in field 0 count as spaces", "\xC4" "K3\x80Z\n",
       "\nK3Z      \n  \n\n\n"},
      {"field 9 with field 10 empty, field 11 last",
       "W1AW,,,,,,,,,CITY,,ZIP\n", "\nW1AW   \n  \n\nCITY, ZIP\n\n"},
      {"format characters in fields print as they stand",
       "W1AW,%s,%n,%d%%,,,,,%x,$O,,%p\n",
       "\nW1AW   \n%d%% %s %n\n%x\n$O, %p\n\n"},
      {"no line feed at the end", "W1AW,B,C", "\nW1AW   \n B C\n\n\n"},
      {"empty line", "", "\n   \n  \n\n\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(print(c.line), c.expected) << c.name;
  }
}

// Today's year is asked for every date afresh: a year that turns while a
// record is printed shows in the dates after it.
TEST_F(PrintRecord, EachDateAsksForTodaysYear) {
  int asked = 0;
  const YearClock turning = [&asked] {
    return static_cast<int16_t>(asked++ == 0 ? 1995 : 2024);
  };
  const std::string out = capture_stdout([&] {
    print_record("W1AW,,,,,97001,97001,97001\n", messages_, turning);
  });
  EXPECT_EQ(out, "\nW1AW   \n  \n\n\nL13 M1 1, 1897\nL14 M1 1, 1997\n"
                 "L15 M1 1, 2097\n");
  EXPECT_EQ(asked, 3);
}

}  // namespace
}  // namespace talven
