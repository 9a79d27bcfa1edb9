// The tests of PendingFiles that need what only POSIX systems have: fork
// and signals, a file size limit, modes and groups, symbolic links.
#include "commit/pending_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "system/owner.h"
#include "commit/pending_files_test.h"
#include "fixtures/test_user.h"
#include "testing/installation.h"
#include "system/real_system.h"

namespace talven::tools {
namespace {

namespace fs = std::filesystem;
using namespace pending_files_test;
using talven::testing::read_file;
using talven::testing::TempDir;
using talven::testing::write_file;

// A write killed at any step leaves each set and file whole, old or new;
// the rollback of the next command makes them all old, or finds the write
// done and all new, and the next write removes what the killed one left.
// The same where the single file is the owner's link to a file outside
// ROOT: its switch is planned through the link, and put back there.
TEST(PendingFiles, AKillAtAnyStepLeavesOneGenerationAndTheNextWriteCleansUp) {
  RealSystem system;
  // With an exchange of directories, and where there is none: a set
  // switched by two renames is missing between them until the rollback.
  for (const bool no_exchange : {false, true}) {
    for (const bool linked : {false, true}) {
      SCOPED_TRACE(std::string(no_exchange ? "two renames" : "exchange") +
                   (linked ? ", DX/ONE a link out of ROOT" : ""));
      TempDir dir;
      const std::string root = dir.path + "/root";
      if (linked) {
        write_file(dir.path + "/elsewhere/ONE", "ONE-1");
        fs::create_directories(root + "/DX");
        fs::create_symlink(dir.path + "/elsewhere/ONE", root + "/DX/ONE");
      }
      ASSERT_TRUE(write_version(root, "1"));
      int64_t step = 1;
      int rolled_back = 0;
      for (;; ++step) {
        SCOPED_TRACE(step);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
          write_version(root, "2", {.kill_at = step, .no_exchange = no_exchange});
          _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (WIFEXITED(status)) break;  // the write ran through
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        const std::string a = read_file(root + "/SET/A");
        const std::string b = read_file(root + "/SET/B");
        const std::string one = read_file(root + "/DX/ONE");
        if (!no_exchange) {
          EXPECT_TRUE((a == "A-1" && b == "B-1") || (a == "A-2" && b == "B-2")) << a << " " << b;
          EXPECT_TRUE(one == "ONE-1" || one == "ONE-2") << one;
        }
        const std::vector<std::string> rolled = roll_back_stopped_writes(system, root);
        const std::string all = read_file(root + "/SET/A") + read_file(root + "/SET/B") +
                                read_file(root + "/DX/ONE");
        EXPECT_TRUE(all == "A-1B-1ONE-1" || all == "A-2B-2ONE-2") << all;
        if (!rolled.empty() && rolled[0].find("was rolled back") != std::string::npos) {
          ++rolled_back;
          EXPECT_EQ(all, "A-1B-1ONE-1") << rolled[0];
        }
        if (linked) {
          EXPECT_TRUE(fs::is_symlink(root + "/DX/ONE"));
        }
        EXPECT_TRUE(roll_back_stopped_writes(system, root).empty());
        ASSERT_TRUE(write_version(root, "1"));
        EXPECT_TRUE(temporaries(dir.path).empty());
      }
      EXPECT_GT(step, 10);
      EXPECT_GE(rolled_back, 2);
    }
  }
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

// The one kind of link a write follows: a set's directory or a single
// file (a DX book) whose link and target are the installation owner's.
// A link of another user's, or one of the owner's to another user's file,
// is refused by name and nothing is written through it.  What root writes
// for the owner becomes the owner's: new files and the set's directory,
// and a replaced file keeps its group.
TEST(PendingFiles, LinksAreFollowedOnlyWhereTheOwnerMadeThem) {
  RealSystem system;
  if (!test_user::why_not().empty()) GTEST_SKIP() << test_user::why_not();
  test_user::TestUser owner, other;
  ASSERT_TRUE(owner.made() && other.made());
  TempDir dir;
  const std::string root = dir.path + "/root";
  const std::string real = dir.path + "/real";
  fs::create_directories(root + "/DX");
  ASSERT_TRUE(write_version(real, "1"));
  test_user::give_tree(root, owner.uid(), owner.gid());
  test_user::give_tree(real, owner.uid(), owner.gid());
  const Owner installation = installation_owner(system, root);
  ASSERT_EQ(installation.user, owner.uid());
  const auto write = [&](std::vector<std::string>& errors) {
    RealSystem system;
    PendingFiles pending(system, {}, installation);
    std::string error;
    PendingFile* a = pending.open_in_set(root + "/SET", "A", &error);
    PendingFile* one = a ? pending.open(root + "/DX/ONE", &error, Links::kFollowOwners) : nullptr;
    if (one == nullptr) {
      errors = {error};
      return false;
    }
    PendingFiles::write(*a, "A-2");
    PendingFiles::write(*one, "ONE-2");
    return pending.commit(errors);
  };
  const struct {
    const char* name;
    uid_t link_owner;    // of the link DX/ONE
    uid_t target_owner;  // of real/DX/ONE
    bool followed;
  } cases[] = {
      {"the owner's link to the owner's file", owner.uid(), owner.uid(), true},
      {"another user's link", other.uid(), owner.uid(), false},
      {"the owner's link to another user's file", owner.uid(), other.uid(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(root + "/DX/ONE");
    fs::create_symlink(real + "/DX/ONE", root + "/DX/ONE");
    ASSERT_EQ(lchown((root + "/DX/ONE").c_str(), c.link_owner, owner.gid()), 0);
    ASSERT_EQ(lchown((real + "/DX/ONE").c_str(), c.target_owner, owner.gid()), 0);
    write_file(real + "/DX/ONE", "ONE-1");
    std::vector<std::string> errors;
    EXPECT_EQ(write(errors), c.followed) << (errors.empty() ? "" : errors.front());
    EXPECT_EQ(read_file(real + "/DX/ONE"), c.followed ? "ONE-2" : "ONE-1");
    EXPECT_TRUE(fs::is_symlink(root + "/DX/ONE"));
    if (!c.followed) {
      ASSERT_FALSE(errors.empty());
      EXPECT_EQ(errors.front().rfind(root + "/DX/ONE is a symbolic link", 0), 0u) << errors.front();
      continue;
    }
    struct stat st;
    for (const std::string& made : {root + "/SET", root + "/SET/A", real + "/DX/ONE"}) {
      ASSERT_EQ(lstat(made.c_str(), &st), 0) << made;
      EXPECT_EQ(st.st_uid, owner.uid()) << made;
      EXPECT_EQ(st.st_gid, owner.gid()) << made;
    }
  }
  // Without Links::kFollowOwners no link is followed, the owner's neither.
  fs::remove(root + "/DX/ONE");
  fs::create_symlink(real + "/DX/ONE", root + "/DX/ONE");
  lchown((root + "/DX/ONE").c_str(), owner.uid(), owner.gid());
  PendingFiles pending(system, {}, installation);
  std::string error;
  EXPECT_EQ(pending.open(root + "/DX/ONE", &error), nullptr);
  EXPECT_NE(error.find("which talven-book never makes"), std::string::npos) << error;
}

// An interrupt removes the pending files at once, and a write that fails
// (here: a file grown past the process's limit) removes them too.
TEST(PendingFiles, InterruptsAndWriteFailuresRemoveThePendingFiles) {
  RealSystem system;
  TempDir dir;
  ASSERT_TRUE(write_version(dir.path, "1"));
  const auto before = visible(dir.path);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PendingFiles pending(system);
    std::string error;
    PendingFile* a = pending.open_in_set(dir.path + "/SET", "A", &error);
    PendingFile* one = pending.open(dir.path + "/DX/ONE", &error);
    if (a == nullptr || one == nullptr) _exit(1);
    if (!system.write_all(a->fd.get(), "partial")) _exit(1);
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
    PendingFiles pending(system);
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
