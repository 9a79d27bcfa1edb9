// Links made once or switched in whole: never over a name that is taken
// unless told, and nothing hidden left behind.
#include "commit/links.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/installation.h"

namespace talven::tools {
namespace {

namespace fs = std::filesystem;
using talven::testing::TempDir;
using talven::testing::write_file;

TEST(Links, MadeOnceOrSwitchedInWhole) {
  TempDir dir;
  const std::string link = dir.path + "/talven.CFG";
  std::string error;
  EXPECT_EQ(create_new_link(link, "/a/talven.CFG", &error), NewFile::kCreated) << error;
  EXPECT_EQ(fs::read_symlink(link), "/a/talven.CFG");
  EXPECT_EQ(create_new_link(link, "/b/talven.CFG", &error), NewFile::kExists);
  EXPECT_EQ(fs::read_symlink(link), "/a/talven.CFG");

  EXPECT_TRUE(switch_in_link(link, "/b/talven.CFG", &error)) << error;
  EXPECT_EQ(fs::read_symlink(link), "/b/talven.CFG");
  const std::string file = dir.path + "/other.CFG";
  write_file(file, "a file\n");
  EXPECT_TRUE(switch_in_link(file, "/c/talven.CFG", &error)) << error;
  EXPECT_EQ(fs::read_symlink(file), "/c/talven.CFG");

  // A directory in the link's place stays, and so does nothing else.
  fs::create_directory(dir.path + "/taken");
  EXPECT_FALSE(switch_in_link(dir.path + "/taken", "/d/talven.CFG", &error));
  EXPECT_NE(error.find(dir.path + "/taken"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_directory(dir.path + "/taken"));
  EXPECT_EQ(create_new_link(dir.path + "/none/x", "/e", &error), NewFile::kFailed);
  size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(dir.path)) {
    ++entries;
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
  }
  EXPECT_EQ(entries, 3u);
}

}  // namespace
}  // namespace talven::tools
