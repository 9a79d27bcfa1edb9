// The daily update as a task of the system's scheduler: its name, the
// definition the scheduler is given (the time rule, the command, its
// quoting), and schedule's way to it where the system has a scheduler,
// which the in-memory system stands in for here; the Windows suite
// registers real tasks (cli/schedule_command_windows_test.cc).
#include "setup/daily_task.h"

#include <gtest/gtest.h>

#include <string>

#include "system/memory_system.h"

namespace talven::tools {
namespace {

TEST(DailyTask, NamedAfterTheInstallation) {
  const struct {
    std::string root;
    std::string name;
  } cases[] = {
      {"C:\\CALLS", "talven-update-C-CALLS"},
      {"C:\\Ham Radio\\My Call-Book", "talven-update-C-Ham Radio-My Call_2dBook"},
      {"D:\\B\xc3\xbc" "cher\\x_y", "talven-update-D-B\xc3\xbc" "cher-x_5fy"},
      {"C:\\a&b", "talven-update-C-a_26b"},
  };
  for (const auto& c : cases) EXPECT_EQ(task_name(c.root), c.name) << c.root;
  // Names that differ by a separator or an escaped character stay apart.
  EXPECT_NE(task_name("C:\\a-b"), task_name("C:\\a\\b"));
  const std::string long_root = "C:\\" + std::string(300, 'x');
  EXPECT_EQ(task_name(long_root).size(), std::string("talven-update-").size() + 16);
  EXPECT_NE(task_name(long_root), task_name(long_root + "y"));
}

ScheduleRequest request_for(const std::string& root) {
  ScheduleRequest request;
  request.tool = "C:\\Program Files\\talven\\talven-book.exe";
  request.root = root;
  request.time = DailyTime{10, 47, true};
  return request;
}

TEST(DailyTask, DefinitionRunsTheUpdateDailyAtTheInstallationsTime) {
  ScheduleRequest request = request_for("C:\\Ham Radio\\R&D \"calls\"\\");
  std::string xml = task_definition(request);
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<Task ", 0), 0u);
  // ROOT holds no "--" that could end up in a comment, where XML forbids it.
  EXPECT_EQ(xml.find("<!--"), std::string::npos);
  for (const char* part : {
           // 10:47 UTC every day.
           "<StartBoundary>2024-01-01T10:47:00Z</StartBoundary>\n"
           "      <ScheduleByDay>\n        <DaysInterval>1</DaysInterval>\n",
           // The user's own logon: no password, no administrator.
           "<LogonType>InteractiveToken</LogonType>",
           "<RunLevel>LeastPrivilege</RunLevel>",
           // A day missed while the machine was off is caught up.
           "<StartWhenAvailable>true</StartWhenAvailable>",
           "<Command>C:\\Program Files\\talven\\talven-book.exe</Command>",
           // ROOT quoted as the C library splits it back: the quotes in it
           // escaped, the backslash before the closing quote doubled; and
           // made XML.
           "<Arguments>update &quot;C:\\Ham Radio\\R&amp;D \\&quot;calls\\&quot;\\\\&quot;"
           "</Arguments>",
           "<WorkingDirectory>C:\\Ham Radio\\R&amp;D &quot;calls&quot;\\</WorkingDirectory>",
       }) {
    EXPECT_NE(xml.find(part), std::string::npos) << part << "\nin\n" << xml;
  }
  request.time = DailyTime{6, 5, false};
  xml = task_definition(request);
  EXPECT_NE(xml.find("<StartBoundary>2024-01-01T06:05:00</StartBoundary>\n      <ScheduleByDay>"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("every day at 06:05 local time"), std::string::npos);
}

TEST(DailyTask, ScheduleRegistersAndOffDeletesTheTask) {
  MemorySystem system;
  system.task_scheduler = true;
  const ScheduleRequest request = request_for("C:\\CALLS");
  ScheduleResult result = schedule_updates(system, request);
  ASSERT_EQ(result.way, ScheduleResult::Way::kTask) << result.error;
  EXPECT_EQ(result.timer, "talven-update-C-CALLS");
  ASSERT_EQ(system.tasks.count("talven-update-C-CALLS"), 1u);
  EXPECT_EQ(system.tasks["talven-update-C-CALLS"], task_definition(request));
  // No unit file and no systemctl: the scheduler alone.
  EXPECT_TRUE(result.written.empty());
  EXPECT_EQ(system.steps(), std::vector<std::string>{"register task talven-update-C-CALLS"});

  result = unschedule_updates(system, request);
  ASSERT_EQ(result.way, ScheduleResult::Way::kTask) << result.error;
  EXPECT_EQ(result.removed, std::vector<std::string>{"talven-update-C-CALLS"});
  EXPECT_TRUE(system.tasks.empty());
  // Once more: nothing was there.
  result = unschedule_updates(system, request);
  ASSERT_EQ(result.way, ScheduleResult::Way::kTask);
  EXPECT_TRUE(result.removed.empty());

  // --print gives the definition and registers nothing.
  ScheduleRequest print = request;
  print.print = true;
  result = schedule_updates(system, print);
  ASSERT_EQ(result.way, ScheduleResult::Way::kPrinted) << result.error;
  EXPECT_EQ(result.timer, "talven-update-C-CALLS");
  EXPECT_EQ(result.cron_line, task_definition(request));
  EXPECT_TRUE(system.tasks.empty());
}

}  // namespace
}  // namespace talven::tools
