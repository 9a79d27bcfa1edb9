// The tool's command line: help for the tool and for every command.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "testing/installation.h"

namespace talven::tools {
namespace {

using talven::testing::RunResult;
using talven::testing::run_book_tool;
using talven::testing::snapshot_files;
using talven::testing::TempDir;
using talven::testing::write_file;

TEST(Help, EveryCommandExplainsItselfAndItsExitStatus) {
  RunResult overview = run_book_tool({"--help"});
  EXPECT_EQ(overview.status, 0);
  // Every command the overview names has help of its own.
  // They stand after "Commands:", one a line, indented by two spaces.
  std::vector<std::string> commands;
  const size_t list = overview.out.find("Commands:\n");
  ASSERT_NE(list, std::string::npos) << overview.out;
  for (size_t at = list + 10; overview.out.compare(at, 2, "  ") == 0;
       at = overview.out.find('\n', at) + 1) {
    commands.push_back(overview.out.substr(at + 2, overview.out.find(' ', at + 2) - at - 2));
  }
  EXPECT_GE(commands.size(), 5u) << overview.out;
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    RunResult run = run_book_tool({command, "--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("Usage: talven-book " + command, 0), 0u) << run.out;
    EXPECT_NE(run.out.find("Exit status"), std::string::npos);
  }
  EXPECT_NE(overview.out.find("Exit status"), std::string::npos);
  EXPECT_EQ(run_book_tool({}).status, 2);
  EXPECT_EQ(run_book_tool({"frobnicate"}).status, 2);
}

// The grammar as users meet it in the commands: an option's value is taken
// as it is (even "-h"), "--opt=value" is "--opt value", and every command
// names what it does not understand.
TEST(Grammar, TheSameInEveryCommand) {
  testing::TempDir dir;
  testing::write_file(dir.path + "/us.txt", "K3ABC,PUBLIC\n");
  // build writes only into a ROOT that is there.
  for (const char* root : {"/b", "/c", "/d"}) std::filesystem::create_directory(dir.path + root);
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
    std::vector<std::string> env = {};
  } cases[] = {
      {{"init", dir.path + "/a", "--call", "K3ABC", "--text-c", "-h"}, 0, ""},
      {{"build", dir.path + "/b", "--us=" + dir.path + "/us.txt"}, 0, ""},
      {{"build", "--us", dir.path + "/us.txt", "--", dir.path + "/c"}, 0, ""},
      // Options after the operands whatever the environment asks of getopt.
      {{"build", dir.path + "/d", "--us", dir.path + "/us.txt"}, 0, "", {"POSIXLY_CORRECT=1"}},
      {{"check", "--config"}, 2, "talven-book check: --config needs a value\n"},
      {{"import-uls", "x.zip", dir.path, "--block-size=0"}, 2,
       "talven-book import-uls: --block-size takes a number from 1 to 99999999\n"},
      {{"import-ised", "x.zip", dir.path, "--allow-shrink=yes"}, 2,
       "talven-book import-ised: --allow-shrink takes no value\n"},
      {{"wp", dir.path, "--frm", "x"}, 2, "talven-book wp: unknown option --frm\n"},
      {{"synth", dir.path, "--rec", "5"}, 2,
       "talven-book synth: unknown option --rec (did you mean --records?)\n"},
      {{"update", dir.path, "--dry-run=no"}, 2, "talven-book update: --dry-run takes no value\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const RunResult run = run_book_tool(c.args, "/", c.env);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (!c.err.empty()) {
      EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
      EXPECT_NE(run.err.find("Usage: talven-book " + c.args[0] + " "), std::string::npos);
    }
  }
  EXPECT_NE(testing::read_file(dir.path + "/a/STATION.DAT").find("\n-h\n"), std::string::npos);
  EXPECT_EQ(testing::read_file(dir.path + "/b/CALLBK/CALLBKC.DAT"), "K 3ABC,PUBLIC\n");
  EXPECT_EQ(testing::read_file(dir.path + "/c/CALLBK/CALLBKC.DAT"), "K 3ABC,PUBLIC\n");
  EXPECT_EQ(testing::read_file(dir.path + "/d/CALLBK/CALLBKC.DAT"), "K 3ABC,PUBLIC\n");
}

// The manual page's synopsis holds every command's usage lines as --help
// prints them, so the two cannot drift apart.
TEST(Help, TheManualPageSynopsisIsTheUsageLines) {
  const std::string page = testing::read_file(TALVEN_SOURCE_DIR "/man/talven-book.1");
  const size_t from = page.find(".SH SYNOPSIS\n");
  const size_t to = page.find(".SH DESCRIPTION");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  // The synopsis as text: one line per .br, without the font macros,
  // quotes and escapes, "[ X ]" as "[X]" and "SOURCE ..." as "SOURCE...".
  std::vector<std::string> synopsis(1);
  size_t at = from + 13;
  while (at < to) {
    const size_t end = page.find('\n', at);
    std::string line = page.substr(at, end - at);
    at = end + 1;
    if (line == ".br") {
      synopsis.emplace_back();
      continue;
    }
    if (line.starts_with(".")) line.erase(0, line.find(' ') == std::string::npos ? line.size()
                                                                                  : line.find(' ') + 1);
    std::string text;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '"') continue;
      if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '-') continue;
      text += line[i];
    }
    synopsis.back() += (synopsis.back().empty() ? "" : " ") + text;
  }
  const auto normal = [](std::string text) {
    std::string out;
    for (char c : text) {
      if (c == ' ' && (out.empty() || out.back() == ' ' || out.back() == '[')) continue;
      if ((c == ']' || c == '.') && !out.empty() && out.back() == ' ') out.pop_back();
      out += c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  };
  std::vector<std::string> manual;
  for (const std::string& line : synopsis) manual.push_back(normal(line));
  for (const char* command : {"init", "build", "wp", "check", "import-uls", "import-ised",
                              "update", "schedule", "settings", "status", "synth"}) {
    SCOPED_TRACE(command);
    const RunResult help = run_book_tool({command, "--help"});
    std::string usage = help.out.substr(0, help.out.find("\n\n"));
    // Each form begins with "talven-book COMMAND"; continuation lines join it.
    std::vector<std::string> forms;
    for (size_t i = 0, end; i < usage.size(); i = end + 1) {
      end = std::min(usage.find('\n', i), usage.size());
      std::string line = usage.substr(i, end - i);
      if (line.starts_with("Usage: ")) line.erase(0, 7);
      if (normal(line).starts_with("talven-book ")) {
        forms.push_back(normal(line));
      } else {
        forms.back() += " " + normal(line);
      }
    }
    for (const std::string& form : forms) {
      EXPECT_NE(std::find(manual.begin(), manual.end(), form), manual.end()) << form;
    }
  }
}

TEST(Version, IsTheProjectsVersion) {
  const RunResult run = run_book_tool({"--version"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::string("talven-book ") + TALVEN_VERSION + "\n");
  EXPECT_NE(run_book_tool({"--help"}).out.find("talven-book --version"),
            std::string::npos);
}

// A report that cannot be written fails the command, whatever it would
// have ended in: /dev/full takes nothing.  A command that writes nothing
// to standard output keeps its status.
TEST(Status, OutputThatCannotBeWrittenFailsTheCommand) {
  if (talven::testing::host_is_windows()) {
    GTEST_SKIP() << "Windows has no /dev/full, on which every write fails, nor the shell that "
                    "sends the output there";
  }
  struct Case {
    const char* name;
    std::function<std::vector<std::string>(const std::string& dir)> args;
    int status;  // when the output can be written
  };
  const std::string sample_config = std::string(TALVEN_BUILD_DIR) + "/talven.CFG";
  const Case cases[] = {
      {"--version", [](const std::string&) { return Args{"--version"}; }, kToolOk},
      {"the overview", [](const std::string&) { return Args{"--help"}; }, kToolOk},
      {"a command's help", [](const std::string&) { return Args{"update", "--help"}; },
       kToolOk},
      {"check of the sample",
       [&](const std::string&) { return Args{"check", "--config", sample_config}; }, kToolOk},
      {"init, which writes files",
       [](const std::string& dir) { return Args{"init", dir + "/calls", "--call", "K3ABC"}; },
       kToolOk},
      {"check that fails on stderr alone",
       [](const std::string& dir) { return Args{"check", dir + "/none"}; }, kToolProblems},
      {"a usage error on stderr alone", [](const std::string&) { return Args{"frobnicate"}; },
       kToolUsage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    talven::testing::TempDir written_dir, full_dir;
    const RunResult written = run_book_tool(c.args(written_dir.path));
    EXPECT_EQ(written.status, c.status) << written.err;
    const RunResult full = talven::testing::run_process(
        "/bin/sh",
        talven::testing::output_to("/dev/full", TALVEN_BOOK_BINARY, c.args(full_dir.path)), "/",
        "/usr/bin:/bin", talven::testing::hang_limit(120));
    const bool said_something = !written.out.empty();
    EXPECT_EQ(full.status, said_something ? kToolProblems : c.status) << full.err;
    EXPECT_EQ(full.err.find("talven-book: cannot write the standard output: No space left") !=
                  std::string::npos,
              said_something)
        << full.err;
  }
}

// Every command that writes books into an installation refuses a ROOT that
// is not a directory before it reads a source, makes nothing, and says how
// to make one; a source that is not there "does not exist".
TEST(Root, EveryWriteRefusesARootThatIsNotADirectory) {
  TempDir dir;
  const std::string missing = dir.path + "/no/such/root";
  const std::string file = dir.path + "/l_am_mon.zip";  // ROOT forgotten: the last source
  write_file(file, "PK");
  const std::string absent = dir.path + "/absent";
  const struct {
    const char* command;
    std::vector<std::string> before_root, after_root;  // the arguments around ROOT
  } commands[] = {
      {"import-uls", {absent + "/l_amat.zip"}, {}},
      {"import-ised", {absent + "/amateur_delim.zip"}, {}},
      {"build", {}, {"--us", absent + "/us.txt"}},
      {"wp", {}, {"--from", absent + "/wp.txt"}},
  };
  const auto run = [](const char* command, const std::vector<std::string>& before,
                      const std::string& root, const std::vector<std::string>& after) {
    std::vector<std::string> args = {command};
    args.insert(args.end(), before.begin(), before.end());
    args.push_back(root);
    args.insert(args.end(), after.begin(), after.end());
    return run_book_tool(args);
  };
  const auto files = snapshot_files(dir.path);
  for (const auto& c : commands) {
    SCOPED_TRACE(c.command);
    const RunResult no_root = run(c.command, c.before_root, missing, c.after_root);
    EXPECT_EQ(no_root.status, 1);
    // The first line: nothing of the source was read before it.
    EXPECT_EQ(no_root.err.rfind("talven-book " + std::string(c.command) + ": " + missing +
                                    ": the installation does not exist, and nothing was made "
                                    "there; talven-book init " + missing + " --call CALL makes "
                                    "an installation, or mkdir " + missing +
                                    " a directory for books alone\n", 0),
              0u) << no_root.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path + "/no"));

    const RunResult not_dir = run(c.command, c.before_root, file, c.after_root);
    EXPECT_EQ(not_dir.status, 1);
    EXPECT_NE(not_dir.err.find(file + ": ROOT is not a directory; ROOT, the installation, comes "
                               "last, after the sources"),
              std::string::npos) << not_dir.err;
    EXPECT_EQ(snapshot_files(dir.path), files);

    // With an installation there, the source is named: it does not exist.
    const RunResult no_source = run(c.command, c.before_root, dir.path, c.after_root);
    EXPECT_EQ(no_source.status, 1);
    EXPECT_NE(no_source.err.find(absent + "/"), std::string::npos) << no_source.err;
    EXPECT_NE(no_source.err.find(": does not exist"), std::string::npos) << no_source.err;
    EXPECT_EQ(snapshot_files(dir.path), files);
  }
}

}  // namespace
}  // namespace talven::tools
