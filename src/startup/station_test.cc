#include "startup/station.h"

#include <gtest/gtest.h>

#include <string>

#include "messages/messages.h"
#include "startup/run.h"
#include "startup/settings.h"
#include "testing/installation.h"

namespace talven {
namespace {

using testing::capture_stdout;
using testing::TempDir;
using testing::write_file;

TEST(CutComment, CutsAtLineFeedSemicolonOrHashOnly) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"C:\\DATA ;x\n", "C:\\DATA "}, {" #x\n", " "},   {"\n", ""},
      {";x\n", ""},                   {"a\tb\n", "a\tb"}, {"abc", "abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(cut_comment(c.in), c.out) << c.in;
}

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
  void SetUp() override { g_settings = Settings(); }
  void TearDown() override {
    g_settings = Settings();
    close_messages();
  }
  void load(const std::string& text) {
    g_settings.station_path = dir_.path + "/STATION.DAT";
    write_file(g_settings.station_path, text);
    load_station_file();
  }
  TempDir dir_;
};

TEST_F(StationFile, CountedLinesFillTheSettings) {
  load("# comment, not counted\nk3abc/p ; own call\n;counted\n\n"
       "TEXT C ; c\nC:\\DATA ;wp\n5\n6\n #7\n8\n9\nTEXT V\n11\n");
  EXPECT_EQ(g_settings.own_call, "K3ABC");
  EXPECT_EQ(g_settings.text_c, "TEXT C ");
  EXPECT_EQ(g_settings.wp_home, "C:\\DATA ");
  EXPECT_EQ(g_settings.text_v, "TEXT V");
}

TEST_F(StationFile, ShortFileLeavesLaterFieldsEmpty) {
  load("W1AW\n1\n2\nC\nHOME\n");
  EXPECT_EQ(g_settings.own_call, "W1AW");
  EXPECT_EQ(g_settings.text_c, "C");
  EXPECT_EQ(g_settings.wp_home, "HOME");
  EXPECT_EQ(g_settings.text_v, "");
}

TEST_F(StationFile, LongLineIsTwoCountedLines) {
  // 300 characters: the first 254 are line 0, the rest is line 1, so the
  // file's fourth line is counted line 4.
  load(std::string(254, 'A') + std::string(46, 'B') + "\n2\nC3\nH4\n");
  EXPECT_EQ(g_settings.own_call, std::string(254, 'A'));
  EXPECT_EQ(g_settings.text_c, "C3");
  EXPECT_EQ(g_settings.wp_home, "H4");
}

TEST_F(StationFile, MissingFileNoticeThenBlocksFourAndTwo) {
  write_file(dir_.path + "/MSG.TXT", testing::kMarkerMessages);
  ASSERT_TRUE(open_messages(dir_.path + "/MSG.TXT"));
  for (std::string path : {dir_.path + "/NONE.DAT", std::string()}) {
    g_settings.station_path = path;
    int status = 0;
    std::string out = capture_stdout(load_station_file, &status);
    EXPECT_EQ(out, path + " B4\nB2\n");
    EXPECT_EQ(status, kStatusFailure);
  }
}

}  // namespace
}  // namespace talven
