// A full disk while an installation is updated: a clear refusal with the
// installation as it was.  It needs a small file system mounted for it.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "testing/installation.h"

namespace talven::tools {
namespace {

namespace fs = std::filesystem;
using talven::testing::RunResult;
using talven::testing::run_book_tool;
using talven::testing::TempDir;
using talven::testing::write_file;

// A disk that fills up while the books are written: a clear error, the
// installation as it was, no partial file.  It needs a small file system
// of its own, which only root can mount.
TEST(SafeUpdate, AFullDiskLeavesTheInstallationAsItWas) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  TempDir dir;
  const std::string root = dir.path + "/small";
  fs::create_directories(root);
  if (mount("tmpfs", root.c_str(), "tmpfs", 0, "size=256k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here";
  }
  write_file(dir.path + "/small.txt", "K3ABC,GOOD\n");
  std::string big;
  for (int i = 0; i < 5000; ++i) {
    big += "K" + std::to_string(i % 10) + "A" + std::string(1, 'A' + i / 260 % 26) +
           std::string(1, 'A' + i / 10 % 26) + "," + std::string(100, 'x') + "\n";
  }
  write_file(dir.path + "/big.txt", big);
  EXPECT_EQ(run_book_tool({"build", root, "--us", dir.path + "/small.txt"}).status, 0);
  const auto before = talven::testing::snapshot_files(root);
  const RunResult full = run_book_tool({"build", root, "--us", dir.path + "/big.txt"});
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;
  EXPECT_NE(full.err.find("as it was"), std::string::npos) << full.err;
  EXPECT_EQ(talven::testing::snapshot_files(root), before);
  umount(root.c_str());
}

}  // namespace
}  // namespace talven::tools
