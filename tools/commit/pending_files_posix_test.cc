// The tests of PendingFiles that need what only POSIX systems have: fork
// and signals, a file size limit, modes and groups, symbolic links.
#include "commit/pending_files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "commit/pending_files_test.h"
#include "testing/installation.h"

namespace talven::tools {
namespace {

using namespace pending_files_test;
using talven::testing::read_file;
using talven::testing::TempDir;
using talven::testing::write_file;

// A write killed at any step leaves each set and file whole, old or new;
// the next write removes what the killed one left.
TEST(PendingFiles, AKillAtAnyStepLeavesOneGenerationAndTheNextWriteCleansUp) {
  TempDir dir;
  ASSERT_TRUE(write_version(dir.path, "1"));
  int64_t step = 1;
  for (;; ++step) {
    SCOPED_TRACE(step);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      write_version(dir.path, "2", {.kill_at = step});
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status)) break;  // the write ran through
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const std::string a = read_file(dir.path + "/SET/A");
    const std::string b = read_file(dir.path + "/SET/B");
    EXPECT_TRUE((a == "A-1" && b == "B-1") || (a == "A-2" && b == "B-2")) << a << " " << b;
    const std::string one = read_file(dir.path + "/DX/ONE");
    EXPECT_TRUE(one == "ONE-1" || one == "ONE-2") << one;
    ASSERT_TRUE(write_version(dir.path, "1"));
    EXPECT_TRUE(temporaries(dir.path).empty());
  }
  EXPECT_GT(step, 10);
}

TEST(PendingFiles, ModeGroupAndLinksAreKept) {
  TempDir dir;
  ASSERT_TRUE(write_version(dir.path, "1"));
  chmod((dir.path + "/DX/ONE").c_str(), 0640);
  chmod((dir.path + "/SET").c_str(), 0750);
  chmod((dir.path + "/SET/A").c_str(), 0604);
  const bool root = geteuid() == 0;
  if (root && chown((dir.path + "/DX/ONE").c_str(), static_cast<uid_t>(-1), 1) != 0) {
    FAIL() << "chown";
  }
  ASSERT_TRUE(write_version(dir.path, "2"));
  struct stat st;
  ASSERT_EQ(stat((dir.path + "/DX/ONE").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_gid, 1u);
  }
  ASSERT_EQ(stat((dir.path + "/SET").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  ASSERT_EQ(stat((dir.path + "/SET/A").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);

  // Links: the set's directory and the single file lead elsewhere; the
  // write goes there and the links stay links.
  TempDir linked;
  fs::create_directories(linked.path + "/real/DX");
  ASSERT_TRUE(write_version(linked.path + "/real", "1"));
  fs::create_directory_symlink(linked.path + "/real/SET", linked.path + "/SET");
  fs::create_directories(linked.path + "/DX");
  fs::create_symlink(linked.path + "/real/DX/ONE", linked.path + "/DX/ONE");
  ASSERT_TRUE(write_version(linked.path, "2"));
  EXPECT_TRUE(fs::is_symlink(linked.path + "/SET"));
  EXPECT_TRUE(fs::is_symlink(linked.path + "/DX/ONE"));
  EXPECT_EQ(read_file(linked.path + "/real/SET/A"), "A-2");
  EXPECT_EQ(read_file(linked.path + "/real/DX/ONE"), "ONE-2");

  // A link inside a set would be lost by the exchange: refused.
  fs::remove(linked.path + "/real/SET/B");
  fs::create_symlink(linked.path + "/real/DX/ONE", linked.path + "/real/SET/B");
  std::vector<std::string> errors;
  EXPECT_FALSE(write_version(linked.path, "3", {}, &errors));
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors.front().find("is a symbolic link"), std::string::npos) << errors.front();
  EXPECT_EQ(read_file(linked.path + "/real/SET/A"), "A-2");
}

// An interrupt removes the pending files at once, and a write that fails
// (here: a file grown past the process's limit) removes them too.
TEST(PendingFiles, InterruptsAndWriteFailuresRemoveThePendingFiles) {
  TempDir dir;
  ASSERT_TRUE(write_version(dir.path, "1"));
  const auto before = visible(dir.path);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PendingFiles pending;
    std::string error;
    PendingFile* a = pending.open_in_set(dir.path + "/SET", "A", &error);
    PendingFile* one = pending.open(dir.path + "/DX/ONE", &error);
    if (a == nullptr || one == nullptr) _exit(1);
    PendingFiles::write(*a, "partial");
    std::fflush(a->stream);
    raise(SIGTERM);
    _exit(2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_TRUE(temporaries(dir.path).empty());
  EXPECT_EQ(visible(dir.path), before);

  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  small.rlim_cur = 1 << 16;
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::vector<std::string> errors;
  bool ok;
  {
    PendingFiles pending;
    std::string error;
    PendingFile* one = pending.open(dir.path + "/DX/ONE", &error);
    ASSERT_NE(one, nullptr) << error;
    PendingFiles::write(*one, std::string(1 << 18, 'x'));
    ok = pending.commit(errors);
  }
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  EXPECT_FALSE(ok);
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors.front().find("cannot write"), std::string::npos) << errors.front();
  EXPECT_TRUE(temporaries(dir.path).empty());
  EXPECT_EQ(visible(dir.path), before);
}

}  // namespace
}  // namespace talven::tools
