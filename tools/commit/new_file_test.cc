// Files and links made once: written whole, never over one that is there,
// and nothing left behind when they cannot be; links switched in whole.
#include "commit/new_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/installation.h"

namespace talven::tools {
namespace {

namespace fs = std::filesystem;
using talven::testing::TempDir;
using talven::testing::read_file;
using talven::testing::snapshot_files;
using talven::testing::write_file;

TEST(CreateNewFile, WritesANewNameAndNeverReplacesOne) {
  for (NewFileWay way : {NewFileWay::kUnnamedFirst, NewFileWay::kHiddenName}) {
    SCOPED_TRACE(way == NewFileWay::kUnnamedFirst ? "unnamed" : "hidden name");
    TempDir dir;
    const std::string path = dir.path + "/STATION.DAT";
    std::string error;
    EXPECT_EQ(create_new_file(path, "K3ABC\n", &error, way), NewFile::kCreated)
        << error;
    EXPECT_EQ(read_file(path), "K3ABC\n");

    write_file(dir.path + "/talven.CFG", "theirs\n");
    EXPECT_EQ(create_new_file(dir.path + "/talven.CFG", "ours\n", &error, way),
              NewFile::kExists);
    EXPECT_EQ(read_file(dir.path + "/talven.CFG"), "theirs\n");

    EXPECT_EQ(create_new_file(dir.path + "/none/X", "x", &error, way),
              NewFile::kFailed);
    EXPECT_NE(error.find(dir.path + "/none/X"), std::string::npos) << error;

    // Only the two named files are there: no temporary file is left.
    EXPECT_EQ(snapshot_files(dir.path).size(), 2u);
  }
}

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
