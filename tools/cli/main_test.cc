// The tool's command line: help for the tool and for every command.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "testing/installation.h"

namespace talven::tools {
namespace {

using talven::testing::RunResult;
using talven::testing::run_book_tool;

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

}  // namespace
}  // namespace talven::tools
