// Files and links made once: written whole, never over one that is there,
// and nothing left behind when they cannot be; links switched in whole.
#include "commit/new_file.h"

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
using talven::testing::snapshot_files;
using talven::testing::write_file;

TEST(CreateNewFile, WritesANewNameAndNeverReplacesOne) {
  RealSystem system;
  for (NewFileWay way : {NewFileWay::kUnnamedFirst, NewFileWay::kHiddenName}) {
    SCOPED_TRACE(way == NewFileWay::kUnnamedFirst ? "unnamed" : "hidden name");
    TempDir dir;
    const std::string path = dir.path + "/STATION.DAT";
    std::string error;
    EXPECT_EQ(create_new_file(system, path, "K3ABC\n", &error, way), NewFile::kCreated)
        << error;
    EXPECT_EQ(read_file(path), "K3ABC\n");

    write_file(dir.path + "/talven.CFG", "theirs\n");
    EXPECT_EQ(create_new_file(system, dir.path + "/talven.CFG", "ours\n", &error, way),
              NewFile::kExists);
    EXPECT_EQ(read_file(dir.path + "/talven.CFG"), "theirs\n");

    EXPECT_EQ(create_new_file(system, dir.path + "/none/X", "x", &error, way),
              NewFile::kFailed);
    EXPECT_NE(error.find(dir.path + "/none/X"), std::string::npos) << error;

    // Only the two named files are there: no temporary file is left.
    EXPECT_EQ(snapshot_files(dir.path).size(), 2u);
  }
}

TEST(Links, MadeOnceOrSwitchedInWhole) {
  RealSystem system;
  if (talven::testing::host_is_windows()) {
    GTEST_SKIP() << "the Windows tool makes no links (the user's default configuration is a "
                    "copy there), and wine makes none";
  }
  TempDir dir;
  const std::string link = dir.path + "/talven.CFG";
  std::string error;
  EXPECT_EQ(create_new_link(system, link, "/a/talven.CFG", &error), NewFile::kCreated) << error;
  EXPECT_EQ(fs::read_symlink(link), "/a/talven.CFG");
  EXPECT_EQ(create_new_link(system, link, "/b/talven.CFG", &error), NewFile::kExists);
  EXPECT_EQ(fs::read_symlink(link), "/a/talven.CFG");

  EXPECT_TRUE(switch_in_link(system, link, "/b/talven.CFG", &error)) << error;
  EXPECT_EQ(fs::read_symlink(link), "/b/talven.CFG");
  const std::string file = dir.path + "/other.CFG";
  write_file(file, "a file\n");
  EXPECT_TRUE(switch_in_link(system, file, "/c/talven.CFG", &error)) << error;
  EXPECT_EQ(fs::read_symlink(file), "/c/talven.CFG");

  // A directory in the link's place stays, and so does nothing else.
  fs::create_directory(dir.path + "/taken");
  EXPECT_FALSE(switch_in_link(system, dir.path + "/taken", "/d/talven.CFG", &error));
  EXPECT_NE(error.find(dir.path + "/taken"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_directory(dir.path + "/taken"));
  EXPECT_EQ(create_new_link(system, dir.path + "/none/x", "/e", &error), NewFile::kFailed);
  size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(dir.path)) {
    ++entries;
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
  }
  EXPECT_EQ(entries, 3u);
}

}  // namespace
}  // namespace talven::tools
