// What init says of PATH on POSIX systems: the programs a shell does not
// find by their names, the line that puts them there for the shell the
// user runs, which does put them there, and nothing where they are found.
#include "setup/programs_on_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/paths.h"
#include "testing/installation.h"

namespace talven::tools {
namespace {

using talven::testing::RunResult;
using talven::testing::run_process;

TEST(PathAdvice, TheFormOfEachShell) {
  const struct {
    const char* shell;
    std::vector<std::string> dirs;
    std::vector<std::string> now;
    const char* keep;
  } cases[] = {
      {"/bin/bash", {"/home/me/.local/bin"}, {"export PATH=\"/home/me/.local/bin:$PATH\""},
       "the same line at the end of ~/.bashrc keeps it for every new shell"},
      {"/usr/bin/zsh", {"/a", "/b"}, {"export PATH=\"/a:/b:$PATH\""},
       "the same line at the end of ~/.zshrc keeps it for every new shell"},
      {"", {"/home/me/my bin"}, {"export PATH='/home/me/my bin':\"$PATH\""},
       "the same line at the end of ~/.profile keeps it for every new shell"},
      {"/bin/dash", {"/opt/t"}, {"export PATH=\"/opt/t:$PATH\""},
       "the same line at the end of ~/.profile keeps it for every new shell"},
      {"/usr/bin/fish", {"/a", "/my b"}, {"fish_add_path /a '/my b'"},
       "fish keeps it for every new shell by itself"},
      {"/bin/tcsh", {"/a"}, {"setenv PATH \"/a:$PATH\"", "rehash"},
       "the setenv line at the end of ~/.tcshrc keeps it for every new shell"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shell);
    const PathAdvice advice = path_advice(c.dirs, c.shell);
    EXPECT_EQ(advice.now, c.now);
    EXPECT_EQ(advice.keep, c.keep);
  }
}

// The lines init prints between its report and its next steps: none where
// a shell finds both programs; else what it finds, and a line that, run by
// the shell, has it find them.
TEST(ProgramsOnPath, InitSaysWhatPutsTheProgramsOnPath) {
  testing::TempDir dir;
  const std::string tools = parent_path(TALVEN_BOOK_BINARY);
  const std::string build = parent_path(TALVEN_BINARY);
  // Another talven-book, found first.
  testing::write_file(dir.path + "/other/talven-book", "#!/bin/sh\nexit 0\n");
  const RunResult made = run_process("/bin/chmod", {"755", dir.path + "/other/talven-book"},
                                     "/", "/usr/bin:/bin");
  ASSERT_EQ(made.status, 0) << made.err;
  const struct {
    const char* name;
    std::string path;
    std::string says;  // "" for nothing said
  } cases[] = {
      {"neither on PATH", "/usr/bin:/bin",
       "talven-book and talven are not on PATH yet: this puts " + tools + " and " + build +
           " first on PATH in this shell"},
      {"both on PATH", tools + ":" + build + ":/usr/bin:/bin", ""},
      {"talven not on PATH", tools + ":/usr/bin:/bin", "talven is not on PATH yet: this puts"},
      {"another talven-book first", dir.path + "/other:" + tools + ":" + build + ":/usr/bin:/bin",
       "talven-book along PATH is " + dir.path + "/other/talven-book, not " +
           std::string(TALVEN_BOOK_BINARY) + ": this puts"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string root = dir.path + "/calls" + std::to_string(n++);
    const RunResult run = run_process(TALVEN_BOOK_BINARY, {"init", root, "--call", "K3ABC"}, "/",
                                      c.path, 60, {"SHELL=/bin/sh"});
    ASSERT_EQ(run.status, 0) << run.err;
    const size_t steps = run.out.find("Look a call up");
    ASSERT_NE(steps, std::string::npos) << run.out;
    if (c.says.empty()) {
      EXPECT_EQ(run.out.find("PATH"), std::string::npos) << run.out;
      continue;
    }
    const size_t at = run.out.find(c.says);
    ASSERT_NE(at, std::string::npos) << run.out;
    EXPECT_LT(at, steps);
    // The line for the shell, as pasted: then the shell finds both.
    const size_t line = run.out.find("\n  export PATH=", at);
    ASSERT_NE(line, std::string::npos) << run.out;
    const std::string command = run.out.substr(line + 3, run.out.find('\n', line + 1) - line - 3);
    const RunResult found = run_process(
        "/bin/sh", {"-c", command + " && command -v talven-book && command -v talven"}, "/",
        c.path);
    EXPECT_EQ(found.out, std::string(TALVEN_BOOK_BINARY) + "\n" + TALVEN_BINARY + "\n")
        << command;
    EXPECT_NE(run.out.find("until then, name them by their paths (" +
                           std::string(TALVEN_BOOK_BINARY) + ", " + TALVEN_BINARY + ")\n"),
              std::string::npos)
        << run.out;
  }
}

}  // namespace
}  // namespace talven::tools
