// The tool's command line: help for the tool and for every command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

}  // namespace
}  // namespace talven::tools
