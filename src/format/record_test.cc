#include "format/record.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace talven {
namespace {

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

TEST(CrossReferenceTarget, ExactlyOneCommaBeforeTheLineFeed) {
  struct Case {
    std::string line;
    std::optional<std::string> target;
  } cases[] = {
      {"G3ABC,G4XYZ\n", "G4XYZ"},
      {"G3ABC,G4XYZ", "G4XYZ"},
      {"G3ABC,\n", ""},
      {"G4LONG,G3ABCDEF\n", "G3ABCD"},
      {"G3ABC,A,B\n", std::nullopt},
      {"G3ABC\n", std::nullopt},
      {"G3ABC,G4X\n,more,commas", "G4X"},  // commas after the line feed
      {std::string("G3ABC,G4\0,X", 11), "G4"},  // the line ends at a zero byte
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cross_reference_target(c.line), c.target) << c.line;
  }
}

TEST(RecordCall, FieldZeroCutToSixThenSqueezed) {
  EXPECT_EQ(record_call("K 3ABC,X\n"), "K3ABC ");
  EXPECT_EQ(record_call("K 3ABCD,X\n"), "K3ABC ");
  EXPECT_EQ(record_call("W1AW\n"), "W1AW ");
  EXPECT_EQ(record_call(""), "");
}

}  // namespace
}  // namespace talven
