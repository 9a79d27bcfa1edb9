// The user's default configuration, a link on POSIX systems, made, kept or
// replaced as asked, and never lost to a failure.
#include "setup/default_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/installation.h"
#include "system/real_system.h"

namespace talven::tools {
namespace {

namespace fs = std::filesystem;
using talven::testing::TempDir;
using talven::testing::read_file;
using talven::testing::write_file;
using State = DefaultConfig::State;

TEST(DefaultConfig, MadeWhenNoneKeptOrReplacedAsAsked) {
  RealSystem system;
  enum class There { kNothing, kLinkHere, kLinkElsewhere, kLinkGone, kFile, kOtherCase, kDirectory };
  struct Case {
    const char* name;
    There there;
    DefaultWish wish;
    State state;
    bool points_here;  // afterwards
  } cases[] = {
      {"nothing there", There::kNothing, DefaultWish::kIfNone, State::kMade, true},
      {"a link here already", There::kLinkHere, DefaultWish::kIfNone, State::kAlready, true},
      {"a link elsewhere", There::kLinkElsewhere, DefaultWish::kIfNone, State::kKept, false},
      {"a link elsewhere, replaced", There::kLinkElsewhere, DefaultWish::kReplace, State::kReplaced, true},
      {"a link to what is gone", There::kLinkGone, DefaultWish::kIfNone, State::kReplaced, true},
      {"a file", There::kFile, DefaultWish::kIfNone, State::kKept, false},
      {"a file, replaced", There::kFile, DefaultWish::kReplace, State::kReplaced, true},
      {"a link in other case", There::kOtherCase, DefaultWish::kIfNone, State::kKept, false},
      {"a directory", There::kDirectory, DefaultWish::kReplace, State::kFailed, false},
      {"left as it is", There::kNothing, DefaultWish::kLeave, State::kLeft, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string config = dir.path + "/calls/talven.CFG";
    const std::string other = dir.path + "/old/talven.CFG";
    write_file(config, "ours\n");
    write_file(other, "theirs\n");
    const std::string place = dir.path + "/xdg/talven";
    std::string expected_path = place + "/talven.CFG";
    std::string before;
    if (c.there != There::kNothing) fs::create_directories(place);
    switch (c.there) {
      case There::kNothing: break;
      case There::kLinkHere: fs::create_symlink(config, expected_path); break;
      case There::kLinkElsewhere: fs::create_symlink(other, expected_path); before = other; break;
      case There::kLinkGone:
        fs::create_symlink(dir.path + "/removed/talven.CFG", expected_path);
        before = dir.path + "/removed/talven.CFG (gone)";
        break;
      case There::kFile: write_file(expected_path, "mine\n"); before = expected_path; break;
      case There::kOtherCase:
        expected_path = place + "/TALVEN.cfg";
        fs::create_symlink(other, expected_path);
        before = other;
        break;
      case There::kDirectory: fs::create_directories(expected_path); break;
    }
    const std::string contents_before = read_file(expected_path);
    const DefaultConfig result = point_default_config(system, place + "/talven.CFG", config, c.wish);
    EXPECT_EQ(result.state, c.state) << result.error;
    if (c.state != State::kLeft) {
      EXPECT_EQ(result.path, expected_path);
    }
    if (c.state == State::kKept || c.state == State::kReplaced) {
      EXPECT_EQ(result.before, before);
    }
    if (c.points_here) {
      EXPECT_EQ(fs::read_symlink(expected_path), config);
      EXPECT_EQ(read_file(expected_path), "ours\n");
    } else {
      EXPECT_EQ(read_file(expected_path), contents_before);
    }
    if (c.state == State::kFailed) {
      EXPECT_NE(result.error.find("is a directory"), std::string::npos) << result.error;
    }
    if (c.wish == DefaultWish::kLeave) {
      EXPECT_FALSE(fs::exists(place));
    }
  }
}

}  // namespace
}  // namespace talven::tools
