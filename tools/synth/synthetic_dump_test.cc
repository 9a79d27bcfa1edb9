// The synthetic dump is written whole or not at all: a write that fails
// leaves the dump that was there byte for byte; and the dump names the
// active licences the import counts, so that the largest the generator
// makes is one the import takes.
#include "synth/synthetic_dump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "system/real_system.h"
#include "testing/installation.h"
#include "uls/import_uls.h"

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

// The generator's count of the active licences a dump names is the
// import's, which refuses a dump of more than kMaxLicences: the largest
// COUNT the generator takes makes a dump of exactly that many, and one
// more would make one the import refuses.
TEST(SyntheticDump, NamesTheActiveLicencesTheImportCounts) {
  RealSystem system;
  TempDir dir;
  for (const int64_t count : {int64_t{7}, int64_t{1000}, int64_t{1234}}) {
    SCOPED_TRACE(count);
    const std::string dump = dir.path + "/dump" + std::to_string(count);
    ASSERT_EQ(run_book_tool({"import-uls", "--write-synthetic-dump", dump, std::to_string(count)})
                  .status,
              0);
    UlsImport imported;
    std::string error;
    UlsReadOptions options;
    options.today = 20260101;
    ASSERT_TRUE(read_uls_dump(system, {dump}, options, imported, &error)) << error;
    const UlsStats& s = imported.stats;
    EXPECT_EQ(s.licences_read - s.inactive - s.expired - s.bad_call,
              synthetic_dump_active_licences(count));
    EXPECT_EQ(s.records_written, count);
  }
  EXPECT_EQ(synthetic_dump_active_licences(kMaxSyntheticLicences),
            static_cast<int64_t>(kMaxLicences));
  EXPECT_GT(synthetic_dump_active_licences(kMaxSyntheticLicences + 1),
            static_cast<int64_t>(kMaxLicences));
  const auto run = run_book_tool({"import-uls", "--write-synthetic-dump", dir.path + "/big",
                                  std::to_string(kMaxSyntheticLicences + 1)});
  EXPECT_EQ(run.status, 2) << run.err;
}

// The largest dump the generator makes, imported: a gigabyte of files and
// minutes of work, so it runs with the long tests only.
TEST(LongSyntheticDump, TheLargestDumpImports) {
  TempDir dir;
  const std::string dump = dir.path + "/dump";
  const auto made = run_book_tool(
      {"import-uls", "--write-synthetic-dump", dump, std::to_string(kMaxSyntheticLicences)}, "/",
      {}, talven::testing::hang_limit(1200));
  ASSERT_EQ(made.status, 0) << made.err;
  ASSERT_EQ(run_book_tool({"init", dir.path + "/calls", "--call", "K3ABC", "--no-default"}, "/",
                          {"HOME=" + dir.path})
                .status,
            0);
  const auto imported = run_book_tool({"import-uls", dump, dir.path + "/calls"}, "/", {},
                                      talven::testing::hang_limit(1200));
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.err.find("more than"), std::string::npos) << imported.err;
}

}  // namespace
}  // namespace talven::tools
