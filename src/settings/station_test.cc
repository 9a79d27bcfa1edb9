#include "settings/station.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/installation.h"

namespace talven {
namespace {

using testing::TempDir;
using testing::write_file;

TEST(OwnCall, LeadingLettersAndDigitsInCapitals) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"k3abc/p ;x\n", "K3ABC"}, {" K3ABC\n", ""}, {"w1aw\n", "W1AW"},
      {"\x80W1AW\n", ""},        {"AB1\xff\n", "AB1"},
  };
  for (const Case& c : cases) EXPECT_EQ(own_call_from_line(c.in), c.out) << c.in;
}

class StationFile : public ::testing::Test {
 protected:
  Settings load(const std::string& text) {
    const std::string path = dir_.path + "/STATION.DAT";
    write_file(path, text);
    Settings settings;
    EXPECT_TRUE(load_station_file(path, settings));
    return settings;
  }
  TempDir dir_;
};

TEST_F(StationFile, CountedLinesFillTheSettings) {
  const Settings s =
      load("# comment, not counted\nk3abc/p ; own call\n;counted\n\n"
           "TEXT C ; c\nC:\\DATA ;wp\n5\n6\n #7\n8\n9\nTEXT V\n11\n");
  EXPECT_EQ(s.texts.own_call, "K3ABC");
  EXPECT_EQ(s.texts.text_c, "TEXT C ");
  EXPECT_EQ(s.wp_home, "C:\\DATA ");
  EXPECT_EQ(s.texts.text_v, "TEXT V");
}

TEST_F(StationFile, ShortFileLeavesLaterFieldsEmpty) {
  const Settings s = load("W1AW\n1\n2\nC\nHOME\n");
  EXPECT_EQ(s.texts.own_call, "W1AW");
  EXPECT_EQ(s.texts.text_c, "C");
  EXPECT_EQ(s.wp_home, "HOME");
  EXPECT_EQ(s.texts.text_v, "");
}

TEST_F(StationFile, LongLineIsTwoCountedLines) {
  // 300 characters: the first 254 are line 0, the rest is line 1, so the
  // file's fourth line is counted line 4.
  const Settings s =
      load(std::string(254, 'A') + std::string(46, 'B') + "\n2\nC3\nH4\n");
  EXPECT_EQ(s.texts.own_call, std::string(254, 'A'));
  EXPECT_EQ(s.texts.text_c, "C3");
  EXPECT_EQ(s.wp_home, "H4");
}

TEST_F(StationFile, MissingFileIsReportedAndChangesNothing) {
  for (const std::string& path : {dir_.path + "/NONE.DAT", std::string(), dir_.path}) {
    Settings settings;
    settings.texts.own_call = "KEPT";
    EXPECT_FALSE(load_station_file(path, settings)) << path;
    EXPECT_EQ(settings.texts.own_call, "KEPT");
  }
}

}  // namespace
}  // namespace talven
