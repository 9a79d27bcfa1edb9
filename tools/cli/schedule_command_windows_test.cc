// The daily update on Windows: a task of the user's own in the Task
// Scheduler, registered by init --update and by schedule, shown by status,
// named by init --repair once the installation has moved, and deleted by
// --off.  What the scheduler holds is asked of it; the definition it is
// given is judged in setup/daily_task_test.cc (wine keeps no trigger).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "setup/daily_task.h"
#include "system/real_system.h"
#include "testing/installation.h"

namespace talven::tools {
namespace {

namespace fs = std::filesystem;
using talven::testing::RunResult;
using talven::testing::TempDir;
using talven::testing::normal_path;
using talven::testing::run_book_tool;

bool registered(const std::string& name) {
  RealSystem system;
  std::string error;
  const std::optional<bool> there = system.task_registered(name, &error);
  EXPECT_TRUE(there.has_value()) << error;
  return there.value_or(false);
}

TEST(ScheduleCommand, OnWindowsTheDailyUpdateIsATaskOfTheTaskScheduler) {
  TempDir dir;
  const std::string home = normal_path(dir.path + "/appdata");
  fs::create_directories(home);
  const std::vector<std::string> env = talven::testing::user_default_in(home).env;
  const std::string root = normal_path(dir.path + "/calls");
  const std::string task = task_name(root);
  ASSERT_FALSE(registered(task));

  RunResult run = run_book_tool(
      {"init", root, "--call", "K3ABC", "--no-default", "--update", "--time", "06:30"}, "/", env);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("registered the task " + task + " with the Task Scheduler: talven-book "
                         "update " + root + " runs every day, at 06:30 local time\n"),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(registered(task));
  // Nothing of systemd's.
  EXPECT_FALSE(fs::exists(home + "/systemd"));
  run = run_book_tool({"status", root}, "/", env);
  EXPECT_NE(run.out.find("  time             every day at 06:30 local time\n"
                         "  run by           " + task + ", a task of the Task Scheduler\n"),
            std::string::npos)
      << run.out;

  // Moved: the task still runs for the old place, and repair says so.
  const std::string moved = normal_path(dir.path + "/moved");
  fs::rename(root, moved);
  run = run_book_tool({"init", moved, "--repair"}, "/", env);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find(task + " still updates " + root + ", where the installation was"),
            std::string::npos)
      << run.out;
  run = run_book_tool({"schedule", root, "--off"}, "/", env);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.out, "deleted the task " + task + "\n");
  EXPECT_FALSE(registered(task));
  run = run_book_tool({"schedule", root, "--off"}, "/", env);
  EXPECT_EQ(run.out, "nothing updated " + root + " every day: no task of it was registered\n");

  // schedule registers one for the new place.
  run = run_book_tool({"schedule", moved}, "/", env);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(registered(task_name(moved)));
  ASSERT_EQ(run_book_tool({"schedule", moved, "--off"}, "/", env).status, 0);
  run = run_book_tool({"status", moved}, "/", env);
  EXPECT_NE(run.out.find("  run by           nothing: talven-book schedule " + moved +
                         " sets it up\n"),
            std::string::npos)
      << run.out;
}

}  // namespace
}  // namespace talven::tools
