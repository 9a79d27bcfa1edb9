// Files made once: written whole, never over one that is there, and
// nothing left behind when they cannot be.
#include "commit/new_file.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/installation.h"

namespace talven::tools {
namespace {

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

}  // namespace
}  // namespace talven::tools
