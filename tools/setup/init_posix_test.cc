// The two-file writes of init --repair and schedule stopped or failed at a
// system call of their own (strace injects it), which only POSIX systems
// let a test do: a read of what --repair keeps that fails makes it fail
// and rewrite nothing, and a run killed between the two files leaves a
// plan by which the next command puts the first one back.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/fake_systemctl.h"
#include "fixtures/traced_run.h"
#include "setup/schedule.h"
#include "testing/installation.h"

namespace talven::tools {
namespace {

namespace fs = std::filesystem;
using talven::testing::read_file;
using talven::testing::RunResult;
using talven::testing::run_book_tool;
using talven::testing::TempDir;

// An installation made in DIR/calls and moved to DIR/moved, whose two
// files --repair rewrites; its path.
std::string moved_installation(const TempDir& dir, const std::vector<std::string>& env) {
  const RunResult made =
      run_book_tool({"init", dir.path + "/calls", "--call", "K3ABC", "--no-default"}, "/", env);
  EXPECT_EQ(made.status, 0) << made.err;
  fs::rename(dir.path + "/calls", dir.path + "/moved");
  return dir.path + "/moved";
}

// A read of talven.CFG that fails (the disk, a full device, a read
// interrupted again and again): --repair cannot know what the file holds,
// so it fails, names the file and rewrites neither file, instead of
// rewriting STATION.DAT alone and saying it is done.
TEST(InitRepair, FailsWhenItCannotReadWhatItRepairs) {
  if (const std::string why = test_site::why_no_strace(); !why.empty()) GTEST_SKIP() << why;
  for (const auto& [name, code] : {std::pair{"EIO", EIO}, {"ENOSPC", ENOSPC}, {"EINTR", EINTR}}) {
    SCOPED_TRACE(name);
    TempDir dir;
    const std::vector<std::string> env = {"HOME=" + dir.path + "/home"};
    const std::string root = moved_installation(dir, env);
    const auto before = talven::testing::snapshot_files(root);
    std::string skip;
    const RunResult run = test_site::run_traced(
        {"-P", root + "/talven.CFG", "-e", "trace=read,pread64", "-e",
         std::string("inject=read,pread64:error=") + name},
        {"init", root, "--repair", "--no-default"}, &skip, env);
    if (!skip.empty()) GTEST_SKIP() << skip;
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("cannot read " + root + "/talven.CFG: " + std::strerror(code) +
                           "; --repair rewrites nothing it cannot read"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find("rewrote"), std::string::npos) << run.out;
    EXPECT_EQ(talven::testing::snapshot_files(root), before);
  }
}

// `talven-book ARGS` killed at its Nth rename, for every N until it runs
// through: after each kill the files `paths` are all as before or all new
// once `next` (the command that puts a stopped write back) has run, and
// `next` says so whenever the kill had left some new and others old.
// Returns how many kills left such a mix.
int kill_at_each_rename(const std::vector<std::string>& args, const std::vector<std::string>& env,
                        const std::vector<std::string>& paths,
                        const std::vector<std::string>& next, const std::string& reset_from,
                        const std::string& reset_to) {
  int mixed = 0;
  std::vector<std::string> old_texts;
  for (const std::string& path : paths) old_texts.push_back(read_file(path));
  for (int when = 1; when < 20; ++when) {
    SCOPED_TRACE(when);
    std::string skip;
    const RunResult run = test_site::run_traced(
        {"-e", "trace=renameat,rename", "-e",
         "inject=renameat,rename:signal=KILL:when=" + std::to_string(when)},
        args, &skip, env);
    if (!skip.empty()) {
      ADD_FAILURE() << skip;
      return mixed;
    }
    if (run.status == 0) break;  // no rename left to kill at
    int changed = 0;
    for (size_t i = 0; i < paths.size(); ++i) changed += read_file(paths[i]) != old_texts[i];
    const bool mix = changed > 0 && changed < static_cast<int>(paths.size());
    mixed += mix;
    const RunResult after = run_book_tool(next, "/", env);
    changed = 0;
    for (size_t i = 0; i < paths.size(); ++i) changed += read_file(paths[i]) != old_texts[i];
    EXPECT_TRUE(changed == 0 || changed == static_cast<int>(paths.size())) << after.err;
    if (mix) {
      EXPECT_NE(after.err.find("was rolled back"), std::string::npos) << after.err;
    }
    // Back to the files before, for the next kill.
    fs::remove_all(reset_to);
    fs::copy(reset_from, reset_to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
  return mixed;
}

// init --repair writes STATION.DAT and talven.CFG together: a kill
// between the two leaves its plan, and the next command (check --repair
// here) puts STATION.DAT back, instead of a new station file beside the
// old configuration that every lookup then fails on.
TEST(InitRepair, AKillBetweenTheTwoFilesIsPutBack) {
  if (const std::string why = test_site::why_no_strace(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  const std::vector<std::string> env = {"HOME=" + dir.path + "/home"};
  const std::string root = moved_installation(dir, env);
  fs::copy(root, dir.path + "/kept", fs::copy_options::recursive);
  const int mixed = kill_at_each_rename({"init", root, "--repair", "--no-default"}, env,
                                        {root + "/STATION.DAT", root + "/talven.CFG"},
                                        {"check", root, "--repair"}, dir.path + "/kept", root);
  EXPECT_GE(mixed, 1);
}

// schedule writes the service and the timer together: a kill between the
// two leaves its plan in the unit directory, and the next schedule puts
// the first back before it writes them again, instead of a service
// without its timer.
TEST(Schedule, AKillBetweenTheServiceAndTheTimerIsPutBack) {
  if (const std::string why = test_site::why_no_strace(); !why.empty()) GTEST_SKIP() << why;
  TempDir dir;
  const std::string home = dir.path + "/home";
  test_site::FakeSystemctl systemctl(0, 0);
  const std::vector<std::string> env = {"HOME=" + home, systemctl.setting()};
  const std::string root = dir.path + "/calls";
  ASSERT_EQ(run_book_tool({"init", root, "--call", "K3ABC", "--no-default"}, "/", env).status, 0);
  const std::string units = home + "/.config/systemd/user";
  fs::create_directories(units);
  fs::create_directories(dir.path + "/kept");
  const std::string base = units + "/" + unit_base_name(root);
  const int mixed = kill_at_each_rename({"schedule", root, "--time", "07:45"}, env,
                                        {base + ".service", base + ".timer"},
                                        {"schedule", root, "--time", "06:30"},
                                        dir.path + "/kept", units);
  EXPECT_GE(mixed, 1);
}

}  // namespace
}  // namespace talven::tools
