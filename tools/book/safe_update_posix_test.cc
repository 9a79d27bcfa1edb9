// What only POSIX systems let a test make: a full disk while an
// installation is updated (a small file system mounted for it), and a pipe
// of records without end (a FIFO), each refused clearly with the
// installation as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "testing/installation.h"

namespace talven::tools {
namespace {

namespace fs = std::filesystem;
using talven::testing::Installation;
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

// A pipe of valid records without end (a FIFO fed by a writer that never
// stops) is read until the book would pass what its format holds, 2^31 - 1
// bytes, and refused there, within 512 MiB of address space all along
// (the limit is left out under the address sanitizer, whose shadow needs
// more): the memory a build takes does not grow with its input.  Nothing
// is written, nothing left behind.
TEST(SafeUpdate, RecordsWithoutEndAreRefusedAtTheBooksLimitInBoundedMemory) {
  TempDir dir;
  Installation install;
  write_file(dir.path + "/us.txt", "K3ABC,GOOD\n");
  ASSERT_EQ(run_book_tool({"build", install.root, "--us", dir.path + "/us.txt"}).status, 0);
  const auto before = talven::testing::snapshot_files(install.dir.path);
  const std::string fifo = dir.path + "/us.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::atomic<bool> done{false};
  std::atomic<int64_t> fed{0};
  std::thread writer([&] {
    // The same valid record over and over, as `yes` would write it.
    const std::string line = "K0AAA,LAST," + std::string(220, 'x') + ",FIRST\n";
    std::string block;
    while (block.size() < (1u << 16)) block += line;
    int fd = -1;
    // Each pass waits a little for the reader to open its end.
    while (fd < 0 && !done) {
      fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (fd < 0) return;
    fcntl(fd, F_SETFL, 0);
    // Each pass writes one block, until the reader closes its end.
    for (;;) {
      const ssize_t n = write(fd, block.data(), block.size());
      if (n <= 0) break;
      fed += n;
    }
    close(fd);
  });
  const auto saved = std::signal(SIGPIPE, SIG_IGN);
  // The limit would bound an emulator as well as the tool, and it cannot
  // even reserve its translation buffer in it: in a cross build the bound
  // is left to the native builds' runs of this test.
  const bool limited = !talven::testing::built_with_sanitizers() &&
                       talven::testing::emulator_command().empty();
  const std::string limit = limited ? "ulimit -v 524288; " : "";
  const RunResult run = talven::testing::run_process(
      "/bin/sh",
      {"-c", limit + "exec " + talven::testing::shell_start(TALVEN_BOOK_BINARY) + " build " +
                 install.root + " --us " + fifo},
      "/", "/usr/bin:/bin", talven::testing::hang_limit(120));
  done = true;
  writer.join();
  std::signal(SIGPIPE, saved);
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find(fifo + ": the records pass 2,147,483,647 bytes, more than a book holds"),
            std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("out of memory"), std::string::npos) << run.err;
  EXPECT_GT(fed, int64_t{2147483647});
  EXPECT_EQ(talven::testing::snapshot_files(install.dir.path), before);
  for (const auto& entry : fs::recursive_directory_iterator(install.root)) {
    EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << entry.path();
  }
}

}  // namespace
}  // namespace talven::tools
