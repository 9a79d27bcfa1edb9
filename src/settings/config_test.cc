#include "settings/config.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/installation.h"

namespace talven {
namespace {

using testing::TempDir;
using testing::write_file;

TEST(ConfigName, FirstDotOfTheFileNameAndTheBareName) {
  struct Case {
    const char* program;
    const char* config;
    const char* bare;
  } cases[] = {
      {"C:\\CALLS\\LOOKUP.EXE", "C:\\CALLS\\LOOKUP.CFG", "LOOKUP.CFG"},
      // A '.' in a directory name does not count; the file name's does.
      {"C:\\TOOLS.V2\\LOOKUP.EXE", "C:\\TOOLS.V2\\LOOKUP.CFG", "LOOKUP.CFG"},
      {"/opt/tools.v2/talven", "/opt/tools.v2/talven.CFG", "talven.CFG"},
      {"C:\\CALLS\\MY-LOOK.EXE", "C:\\CALLS\\MY-LOOK.CFG", "LOOK.CFG"},
      {"/usr/bin/talven", "/usr/bin/talven.CFG", "talven.CFG"},
      {"talven.old.exe", "talven.CFG", "talven.CFG"},
      {"/x/-.exe", "/x/-.CFG", ".CFG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(make_config_name(c.program), c.config);
    EXPECT_EQ(bare_config_name(make_config_name(c.program)), c.bare);
  }
}

class ConfigReadings : public ::testing::Test {
 protected:
  void SetUp() override { path_ = dir_.path + "/T.CFG"; }

  // Values 1 and 2 of the first reading.
  std::pair<std::string, std::string> first_reading(const std::string& text) {
    write_file(path_, text);
    TextFile config;
    EXPECT_TRUE(config.open(path_));
    std::string v1, v2;
    read_config_value(config, v1);
    read_config_value(config, v2);
    return {v1, v2};
  }

  // The message-file line that the second reading chooses, after the first
  // reading has read values 1 and 2 from the same open file.
  std::string second_reading(const std::string& text, int set = 0,
                             bool* matched = nullptr) {
    write_file(path_, text);
    TextFile config;
    EXPECT_TRUE(config.open(path_));
    std::string v1, v2;
    read_config_value(config, v1);
    read_config_value(config, v2);
    std::string chosen;
    const bool m = choose_message_file(config, static_cast<int8_t>(set), chosen);
    if (matched != nullptr) *matched = m;
    return chosen;
  }

  TempDir dir_;
  std::string path_;
};

TEST_F(ConfigReadings, TheTwoReadingsJudgeLinesDifferently) {
  // Each case puts one odd line between value 2 and the message lines.
  struct Case {
    const char* name;
    std::string line;
    std::string chosen;  // what the second reading takes as value 3
  } cases[] = {
      {"blank line", "\n", "MSG3\n"},
      {"spaces only", "   \n", "MSG3\n"},
      {"comment after spaces", "  # note\n", "MSG3\n"},
      {"tab then comment counts", "\t# note\n", "\t# note\n"},
      {"high byte then comment counts", "\x80;x\n", "\x80;x\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = "STATION\nROOT\n" + c.line + "MSG3\nMSG4\n";
    auto [v1, v2] = first_reading(text);
    EXPECT_EQ(v1, "STATION");
    EXPECT_EQ(v2, "ROOT");
    EXPECT_EQ(second_reading(text), c.chosen);
  }
}

TEST_F(ConfigReadings, FirstReadingTakesPiecesOfEightyCharacters) {
  std::string long_line = std::string(80, 'a') + std::string(20, 'b') + "\n";
  auto [v1, v2] = first_reading(long_line + "ROOT\n");
  EXPECT_EQ(v1, std::string(80, 'a'));
  EXPECT_EQ(v2, std::string(20, 'b'));
  // A rest that cleans to empty is passed over.
  auto [w1, w2] = first_reading(std::string(80, 'a') + "   \nROOT\n");
  EXPECT_EQ(w1, std::string(80, 'a'));
  EXPECT_EQ(w2, "ROOT");
}

TEST_F(ConfigReadings, SecondReadingTakesPiecesOf255Characters) {
  std::string line = std::string(200, 'm') + "\n";
  EXPECT_EQ(second_reading("S\nR\n" + line), line);
  // A longer line's rest is a line of its own: 255 characters, then the rest.
  std::string longer = std::string(255, 'x') + "yz\n";
  EXPECT_EQ(second_reading("S\nR\n" + longer, 1), "yz\n");
}

TEST_F(ConfigReadings, MessageSetSelectsTheValueLine) {
  const std::string text = "S\nR\n  MSG3 ; default\nMSG4\nMSG5\nMSG6\n";
  struct Case {
    int set;
    std::string chosen;
    bool matched;
  } cases[] = {
      {0, "MSG3 ; default\n", true}, {1, "MSG4\n", true},
      {3, "MSG6\n", true},           {5, "MSG3 ; default\n", false},
      {-1, "MSG3 ; default\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    bool matched = !c.matched;
    EXPECT_EQ(second_reading(text, c.set, &matched), c.chosen);
    EXPECT_EQ(matched, c.matched);
  }
  EXPECT_EQ(second_reading("S\nR\n", 0), "");
  EXPECT_EQ(second_reading("S\nR\n", 2), "");
}

TEST_F(ConfigReadings, CarriageReturnsDroppedAnd1AEndsTheFile) {
  auto [v1, v2] = first_reading("STA\r\nROOT\r\n\x1aMORE\n");
  EXPECT_EQ(v1, "STA");
  EXPECT_EQ(v2, "ROOT");
  EXPECT_EQ(second_reading("S\r\nR\r\n\x1aMSG\n"), "");
}

}  // namespace
}  // namespace talven
