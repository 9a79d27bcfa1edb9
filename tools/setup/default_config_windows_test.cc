// The user's default configuration on Windows, a copy of the
// installation's, made, kept or replaced as asked, and never lost to a
// failure.
#include "setup/default_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "system/real_system.h"
#include "testing/installation.h"

namespace talven::tools {
namespace {

namespace fs = std::filesystem;
using talven::testing::TempDir;
using talven::testing::read_file;
using talven::testing::write_file;
using State = DefaultConfig::State;

TEST(DefaultConfig, MadeWhenNoneKeptOrReplacedAsAsked) {
  RealSystem system;
  enum class There { kNothing, kCopyHere, kOther, kOtherGone, kOtherCase, kDirectory };
  struct Case {
    const char* name;
    There there;
    DefaultWish wish;
    State state;
    bool copy_here;  // afterwards
  } cases[] = {
      {"nothing there", There::kNothing, DefaultWish::kIfNone, State::kMade, true},
      {"a copy here already", There::kCopyHere, DefaultWish::kIfNone, State::kAlready, true},
      {"another installation's", There::kOther, DefaultWish::kIfNone, State::kKept, false},
      {"another installation's, replaced", There::kOther, DefaultWish::kReplace,
       State::kReplaced, true},
      {"one whose station file is gone", There::kOtherGone, DefaultWish::kIfNone,
       State::kReplaced, true},
      {"another's in other case", There::kOtherCase, DefaultWish::kIfNone, State::kKept, false},
      {"a directory", There::kDirectory, DefaultWish::kReplace, State::kFailed, false},
      {"left as it is", There::kNothing, DefaultWish::kLeave, State::kLeft, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string ours = dir.path + "\\calls\\STATION.DAT\n" + dir.path + "\\calls\\\n";
    const std::string config = dir.path + "\\calls\\talven.CFG";
    write_file(config, ours);
    write_file(dir.path + "\\old\\STATION.DAT", "W1AW\n");
    const std::string theirs = dir.path + "\\old\\STATION.DAT\n" + dir.path + "\\old\\\n";
    const std::string place = dir.path + "\\appdata\\talven";
    std::string expected_path = place + "\\talven.CFG";
    std::string before;
    switch (c.there) {
      case There::kNothing: break;
      case There::kCopyHere: write_file(expected_path, ours); break;
      case There::kOther:
        write_file(expected_path, theirs);
        before = dir.path + "\\old\\STATION.DAT";
        break;
      case There::kOtherGone:
        write_file(expected_path, dir.path + "\\removed\\STATION.DAT\n");
        before = dir.path + "\\removed\\STATION.DAT (gone)";
        break;
      case There::kOtherCase:
        expected_path = place + "\\TALVEN.cfg";
        write_file(expected_path, theirs);
        before = dir.path + "\\old\\STATION.DAT";
        break;
      case There::kDirectory: fs::create_directories(expected_path); break;
    }
    const std::string contents_before = read_file(expected_path);
    const DefaultConfig result = point_default_config(system, place + "\\talven.CFG", config, c.wish);
    EXPECT_EQ(result.state, c.state) << result.error;
    EXPECT_TRUE(result.copy);
    if (c.state != State::kLeft) {
      EXPECT_EQ(result.path, expected_path);
    }
    if (c.state == State::kKept || c.state == State::kReplaced) {
      EXPECT_EQ(result.before, before);
    }
    EXPECT_EQ(read_file(expected_path), c.copy_here ? ours : contents_before);
    if (c.state == State::kFailed) {
      EXPECT_NE(result.error.find("is a directory"), std::string::npos) << result.error;
    }
    if (c.wish == DefaultWish::kLeave) {
      EXPECT_FALSE(fs::exists(place));
    }
    // Nothing of a write is left beside it.
    if (fs::exists(place)) {
      for (const auto& entry : fs::directory_iterator(place)) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos);
      }
    }
  }
}

}  // namespace
}  // namespace talven::tools
