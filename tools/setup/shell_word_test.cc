// Printed commands survive being pasted into a shell: every argument is
// one word again, whatever it holds.
#include "setup/shell_word.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/installation.h"

namespace talven::tools {
namespace {

TEST(ShellWord, EveryTextComesBackAsOneWord) {
  const std::string texts[] = {"/srv/calls", "/home/me/my calls", "it's", "",
                               "$HOME", "a\"b", "back\\slash", "*", "~/x", "line\nfeed",
                               "--call=K3ABC"};
  EXPECT_EQ(shell_word("/srv/calls"), "/srv/calls");
  EXPECT_EQ(shell_word("--call=K3ABC"), "--call=K3ABC");
  EXPECT_EQ(shell_word("/home/me/my calls"), "'/home/me/my calls'");
  EXPECT_EQ(shell_word("it's"), "'it'\\''s'");
  // The shell itself takes each back as one word: printf prints it
  // between brackets.
  std::string script = "printf '[%s]'";
  std::string expected;
  for (const std::string& text : texts) {
    script += " " + shell_word(text);
    expected += "[" + text + "]";
  }
  const testing::RunResult run =
      testing::run_process("/bin/sh", {"-c", script}, "/", "/usr/bin:/bin");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, expected);
}

}  // namespace
}  // namespace talven::tools
