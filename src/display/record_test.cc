#include "display/record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/dates.h"
#include "messages/messages.h"
#include "startup/settings.h"
#include "testing/installation.h"

namespace talven {
namespace {

using testing::capture_stdout;
using testing::TempDir;
using testing::write_file;

TEST(GetField, ReadsFieldNCutAtMax) {
  struct Case {
    std::string line;
    int n;
    size_t max;
    std::string expected;
  };
  const Case cases[] = {
      {"A,B,C\n", 0, 80, "A"},
      {"A,B,C\n", 1, 80, "B"},
      {"A,B,C\n", 2, 80, "C\n"},   // the last field keeps the line feed
      {"A,B,C\n", 3, 80, ""},      // past the last field
      {"A,B,C", 2, 80, "C"},
      {"A,B,C", 3, 80, ""},
      {"A,,C\n", 1, 80, ""},       // two commas side by side
      {"A,B,\n", 2, 80, ""},       // comma right before the line feed
      {"A,B,", 2, 80, ""},         // comma right before the end
      {"A\n,B\n", 1, 80, ""},      // a comma after the line feed is not read
      {"", 0, 80, ""},
      {"\n", 0, 80, ""},
      {",B", 0, 80, ""},
      {"ABCDEFGH,X", 0, 6, "ABCDEF"},
      {"A,BCDEFG\n", 1, 6, "BCDEFG"},  // the cut comes before the line feed
      {"A,BCDEF\n", 1, 6, "BCDEF\n"},
      {"0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15\n", 14, 80, "14"},
      {"A, B ,C\n", 1, 80, " B "},     // spaces are part of the field
      {std::string(100, 'x') + ",Y", 0, 80, std::string(80, 'x')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(get_field(c.line.c_str(), c.n, c.max), c.expected)
        << "field " << c.n << " of '" << c.line << "'";
  }
}

TEST(SqueezeAlnum, MovesLettersAndDigitsToTheFront) {
  const std::pair<std::string, std::string> cases[] = {
      {"K 3ABC", "K3ABC "},      {"W1AW", "W1AW"},
      {"W1AW\n", "W1AW "},       {"", ""},
      {" -/ ", "    "},          {"\x80K\xff" "3A", "K3A  "},
      {"k3abc", "k3abc"},
  };
  for (const auto& [text, squeezed] : cases) {
    std::string t = text;
    squeeze_alnum(t);
    EXPECT_EQ(t, squeezed) << "text '" << text << "'";
  }
}

// A record index and WP.SYS that hold one text for K3ABC, so every printed
// record ends with the WP lookup's output.
class PrintRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(dir_.path + "/MSG.TXT", testing::kMarkerMessages);
    ASSERT_TRUE(open_messages(dir_.path + "/MSG.TXT"));
    g_settings = Settings();
    g_settings.wp_home = dir_.path;
    std::string entry("K3ABC\0\0\0\0\0", 10);
    write_file(dir_.path + "/wp/WP_SYS.NDX", entry);
    std::string record = std::string(32, '#') + "WP TEXT";
    record.resize(194, '\0');
    write_file(dir_.path + "/wp/WP.SYS", record);
    set_today_year_for_testing(1995);
  }
  void TearDown() override {
    set_today_year_for_testing(0);
    close_messages();
    g_settings = Settings();
  }

  std::string print(const std::string& line, int* status = nullptr) {
    return capture_stdout([&] { print_record(line.c_str()); }, status);
  }

  TempDir dir_;
};

TEST_F(PrintRecord, WorkedExample) {
  int status = 0;
  EXPECT_EQ(print("K 3ABC,B,C,D,,95032,,99365,I,J,,L,M,N,O\n", &status),
            "\n"
            "K3ABC    M\n"
            "D B C\n"
            "I\n"
            "J, L\n"
            "L13 M2 1, 1995\n"
            "L15 M12 31, 1999\n"
            "L16 N\n"
            "L17 O\n"
            "\n"
            "L18 WP TEXT\n\n");
  EXPECT_EQ(status, -1);
}

TEST_F(PrintRecord, ShortLine) {
  EXPECT_EQ(print("K 3ABC,B,C\n"),
            "\n"
            "K3ABC    \n"
            " B C\n"
            "\n"
            "\n"
            "\n"
            "L18 WP TEXT\n\n");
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
       "K 3ABCD,B\n", "\nK3ABC    \n B\n \n\n\nL18 WP TEXT\n\n"},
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
    int status = 0;
    EXPECT_EQ(print(c.line, &status), c.expected) << c.name;
    EXPECT_EQ(status, -1) << c.name;
  }
}

TEST_F(PrintRecord, EndsWithTheWpLookupForTheSqueezedCall) {
  // "K 3ABC" reaches the index as K3ABC: the letters and digits move to the
  // front and the trailing space is dropped.
  std::string out = print("K 3ABC\n");
  EXPECT_EQ(out, "\nK3ABC    \n  \n\n\nL18 WP TEXT\n\n");

  // A missing index is reported after the record, and the run ends.
  g_settings.wp_home = dir_.path + "/none";
  int status = 0;
  EXPECT_EQ(print("W1AW\n", &status),
            "\nW1AW    \n  \n\n\nCannot open " + dir_.path +
                "/none\\wp\\WP_SYS.NDX\n");
  EXPECT_EQ(status, 1);
}

}  // namespace
}  // namespace talven
