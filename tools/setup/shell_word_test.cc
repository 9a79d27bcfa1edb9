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
  const Quoting posix = Quoting::kPosixShell;
  EXPECT_EQ(shell_word("/srv/calls", posix), "/srv/calls");
  EXPECT_EQ(shell_word("--call=K3ABC", posix), "--call=K3ABC");
  EXPECT_EQ(shell_word("/home/me/my calls", posix), "'/home/me/my calls'");
  EXPECT_EQ(shell_word("it's", posix), "'it'\\''s'");
  EXPECT_EQ(shell_word("100%", posix), "100%");
  const std::pair<const char*, const char*> cases[] = {
      {"a-b_c.d+e:f,g=h@i%j", "a-b_c.d+e:f,g=h@i%j"}, {"$HOME", "'$HOME'"}, {"", "''"}};
  for (const auto& [word, quoted] : cases) EXPECT_EQ(shell_word(word, posix), quoted) << word;
  // Windows' shells: double quotes, which cmd and PowerShell both take, and
  // a '\\' as it is; cmd expands "%NAME%" unless quoted.
  const Quoting windows = Quoting::kWindows;
  EXPECT_EQ(shell_word("C:\\calls", windows), "C:\\calls");
  EXPECT_EQ(shell_word("C:\\Ham Radio\\My Call Book", windows),
            "\"C:\\Ham Radio\\My Call Book\"");
  EXPECT_EQ(shell_word("it's", windows), "\"it's\"");
  EXPECT_EQ(shell_word("a\"b", windows), "\"a\"\"b\"");
  EXPECT_EQ(shell_word("100%", windows), "\"100%\"");
  EXPECT_EQ(shell_word("", windows), "\"\"");
  if (testing::host_is_windows()) {
    GTEST_SKIP() << "the round trip goes through /bin/sh, which the Windows tests cannot start";
  }
  // The shell itself takes each back as one word: printf prints it
  // between brackets.
  std::string script = "printf '[%s]'";
  std::string expected;
  for (const std::string& text : texts) {
    script += " " + shell_word(text, posix);
    expected += "[" + text + "]";
  }
  const testing::RunResult run =
      testing::run_process("/bin/sh", {"-c", script}, "/", "/usr/bin:/bin");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, expected);
}

}  // namespace
}  // namespace talven::tools
