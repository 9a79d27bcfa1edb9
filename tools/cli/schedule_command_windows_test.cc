// The daily update on Windows: schedule and init --update refuse, saying
// what to do instead, and write nothing; init's next steps say it too.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/installation.h"

namespace talven::tools {
namespace {

namespace fs = std::filesystem;
using talven::testing::RunResult;
using talven::testing::TempDir;
using talven::testing::normal_path;
using talven::testing::run_book_tool;

TEST(ScheduleCommand, OnWindowsTheDailyUpdateIsRefusedWithTheTaskToMake) {
  TempDir dir;
  const std::string home = normal_path(dir.path + "/appdata");
  fs::create_directories(home);
  const std::vector<std::string> env = talven::testing::user_default_in(home).env;
  const std::string root = normal_path(dir.path + "/calls");
  const RunResult made = run_book_tool({"init", root, "--call", "K3ABC", "--no-default"}, "/", env);
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string refusal =
      "the daily update is set up as a systemd timer or a crontab line, which only Linux and "
      "the other POSIX systems have; on Windows, make a daily task in the Task Scheduler that "
      "runs  \"" + normal_path(TALVEN_BOOK_BINARY) + "\" update \"";
  // init's next steps say the same instead of naming schedule.
  EXPECT_NE(made.out.find("Update it every day:  " + refusal + root + "\"\n"), std::string::npos)
      << made.out;
  struct Case {
    std::vector<std::string> args;
    std::string root;
  } cases[] = {
      {{"schedule", root}, root},
      {{"schedule", root, "--off"}, root},
      {{"schedule", root, "--time", "06:00"}, root},
      // init lays the installation out first.
      {{"init", dir.path + "/other", "--call", "K3ABC", "--no-default", "--update"},
       normal_path(dir.path + "/other")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const RunResult run = run_book_tool(c.args, "/", env);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("talven-book " + c.args[0] + ": " + refusal + c.root + "\"\n"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(fs::exists(c.root + "/talven.CFG"));
  }
  // Nothing was written for a timer.
  EXPECT_FALSE(fs::exists(home + "/systemd"));
}

}  // namespace
}  // namespace talven::tools
