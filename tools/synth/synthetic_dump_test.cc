// The synthetic dump is written whole or not at all: a write that fails
// leaves the dump that was there byte for byte.
#include "synth/synthetic_dump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "testing/installation.h"

namespace talven::tools {
namespace {

using talven::testing::run_book_tool;
using talven::testing::snapshot_files;
using talven::testing::TempDir;
using talven::testing::write_file;

TEST(SyntheticDump, AFailedWriteLeavesTheDumpAsItWas) {
  const struct {
    const char* name;
    const char* blocked;  // made a directory (a file for ".") before the write
  } cases[] = {
      {"EN.dat, the last file, is a directory", "EN.dat"},
      {"HD.dat, the first file, is a directory", "HD.dat"},
      {"the dump's directory is a file", "."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string dump = dir.path + "/dump";
    ASSERT_EQ(run_book_tool({"import-uls", "--write-synthetic-dump", dump, "50"}).status, 0);
    if (std::string(c.blocked) == ".") {
      std::filesystem::remove_all(dump);
      write_file(dump, "not a directory\n");
    } else {
      std::filesystem::remove(dump + "/" + c.blocked);
      write_file(dump + "/" + c.blocked + "/inside", "x\n");
    }
    const std::map<std::string, std::string> before = snapshot_files(dir.path);
    const testing::RunResult run =
        run_book_tool({"import-uls", "--write-synthetic-dump", dump, "60"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(dump), std::string::npos) << run.err;
    EXPECT_EQ(snapshot_files(dir.path), before);
  }
}

}  // namespace
}  // namespace talven::tools
