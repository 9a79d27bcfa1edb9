// The daily update: units that systemd takes, enabled through systemctl
// (a stand-in here: no test has a running systemd), or a crontab line that
// runs without PATH.
#include "setup/schedule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/fake_systemctl.h"
#include "testing/installation.h"
#include "system/real_system.h"

namespace talven::tools {
namespace {

namespace fs = std::filesystem;
using talven::testing::RunResult;
using talven::testing::TempDir;
using talven::testing::read_file;
using talven::testing::run_process;
using talven::testing::write_file;
using test_site::FakeSystemctl;
using test_site::expect_systemd_takes;

// A crontab line as cron reads it: five time fields, then the command,
// which runs in /bin/sh up to its first '%' that no backslash escapes;
// the rest of the line is the command's standard input, each further bare
// '%' a line feed.  A backslash before a '%' is dropped, any other stays.
struct CronEntry {
  std::string fields;   // the five time fields, each followed by one space
  std::string command;  // what the shell runs
  std::string input;    // what it gets on standard input
};

CronEntry read_cron_line(std::string line) {
  if (!line.empty() && line.back() == '\n') line.pop_back();
  CronEntry entry;
  size_t at = 0;
  for (int field = 0; field < 5; ++field) {
    const size_t end = line.find(' ', at);
    if (end == std::string::npos) return entry;
    at = end + 1;
  }
  entry.fields = line.substr(0, at);
  bool escaped = false;
  std::string* out = &entry.command;
  for (; at < line.size(); ++at) {
    const char c = line[at];
    if (escaped) {
      escaped = false;
      if (c != '%') *out += '\\';
      *out += c;
    } else if (c == '\\') {
      escaped = true;
    } else if (c == '%') {
      if (out == &entry.input) {
        *out += '\n';
      } else {
        out = &entry.input;
      }
    } else {
      *out += c;
    }
  }
  if (escaped) *out += '\\';
  return entry;
}

TEST(ReadCronLine, ReadsTheLineAsCronDoes) {
  const struct {
    const char* line;
    const char* command;
    const char* input;
  } cases[] = {
      {"5 6 * * * echo a\\b\n", "echo a\\b", ""},
      {"5 6 * * * echo 100\\%\n", "echo 100%", ""},
      {"5 6 * * * cat 100%one%two\\%\n", "cat 100", "one\ntwo%"},
  };
  for (const auto& c : cases) {
    const CronEntry entry = read_cron_line(c.line);
    EXPECT_EQ(entry.fields, "5 6 * * * ");
    EXPECT_EQ(entry.command, c.command) << c.line;
    EXPECT_EQ(entry.input, c.input) << c.line;
  }
}

TEST(Schedule, UnitNamesAreSystemdsEscapedPaths) {
  if (talven::testing::host_is_windows()) {
    GTEST_SKIP() << "schedule makes systemd units or a crontab line, which Windows has not "
                    "(its Task Scheduler is not done)";
  }
  const std::string roots[] = {"/home/me/calls", "/srv/my calls", "/a-b/.x/\xc3\xbc", "/",
                               "/srv/calls/", "/srv//calls", "/x/%y$z\\"};
  const bool escape_there = fs::exists("/usr/bin/systemd-escape");
  for (const std::string& root : roots) {
    SCOPED_TRACE(root);
    const std::string name = unit_base_name(root);
    ASSERT_EQ(name.rfind("talven-update-", 0), 0u) << name;
    if (escape_there) {
      const RunResult escaped =
          run_process("/usr/bin/systemd-escape", {"--path", root}, "/", "/usr/bin:/bin");
      EXPECT_EQ(name, "talven-update-" + escaped.out.substr(0, escaped.out.size() - 1));
    }
  }
  EXPECT_EQ(unit_base_name("/srv/my calls"), "talven-update-srv-my\\x20calls");
  EXPECT_EQ(unit_base_name("/"), "talven-update--");
  // Too long for a unit name: a hash of the path, the same each time.
  const std::string long_root = "/" + std::string(100, '-');
  EXPECT_EQ(unit_base_name(long_root).size(), std::string("talven-update-").size() + 16);
  EXPECT_EQ(unit_base_name(long_root), unit_base_name(long_root));
  EXPECT_NE(unit_base_name(long_root), unit_base_name(long_root + "-"));
}

TEST(Schedule, DailyTimes) {
  struct Case {
    const char* text;
    bool ok;
    int hour, minute;
  } cases[] = {{"10:30", true, 10, 30}, {"0:00", true, 0, 0},   {"23:59", true, 23, 59},
               {"7:05", true, 7, 5},    {"24:00", false, 0, 0}, {"10:60", false, 0, 0},
               {"10:5", false, 0, 0},   {"1030", false, 0, 0},  {":30", false, 0, 0},
               {"100:30", false, 0, 0}, {"a0:30", false, 0, 0}, {"", false, 0, 0}};
  for (const Case& c : cases) {
    const std::optional<DailyTime> time = parse_daily_time(c.text);
    EXPECT_EQ(time.has_value(), c.ok) << c.text;
    if (time && c.ok) {
      EXPECT_EQ(time->hour, c.hour) << c.text;
      EXPECT_EQ(time->minute, c.minute) << c.text;
    }
  }
}

ScheduleRequest request_for(const std::string& root, const std::string& unit_dir,
                            const FakeSystemctl& systemctl) {
  ScheduleRequest request;
  request.tool = TALVEN_BOOK_BINARY;
  request.root = root;
  request.source = "http://127.0.0.1:8000/mirror/";
  request.unit_dir = unit_dir;
  request.systemctl = {systemctl.script};
  return request;
}

TEST(Schedule, WritesUnitsSystemdTakesAndEnablesTheTimer) {
  RealSystem system;
  if (talven::testing::host_is_windows()) {
    GTEST_SKIP() << "schedule makes systemd units or a crontab line, which Windows has not "
                    "(its Task Scheduler is not done)";
  }
  struct Case {
    const char* name;
    std::string root_name;
    std::optional<DailyTime> time;
    const char* on_calendar;
  } cases[] = {
      {"the default time", "calls", std::nullopt,
       "OnCalendar=*-*-* 10:00:00 UTC\nRandomizedDelaySec=2h\n"},
      {"a time and a ROOT that systemd must not expand", "my calls %h $HOME", DailyTime{6, 5},
       "OnCalendar=*-*-* 06:05:00\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string root = dir.path + "/" + c.root_name;
    fs::create_directories(root);
    FakeSystemctl systemctl(0, 0);
    ScheduleRequest request = request_for(root, dir.path + "/systemd/user", systemctl);
    request.time = c.time;
    const ScheduleResult result = schedule_updates(system, request);
    ASSERT_EQ(result.way, ScheduleResult::Way::kSystemd) << result.error;
    const std::string base = dir.path + "/systemd/user/" + unit_base_name(root);
    ASSERT_EQ(result.written, (std::vector<std::string>{base + ".service", base + ".timer"}));
    EXPECT_EQ(systemctl.calls(), "--user show-environment\n--user daemon-reload\n"
                                 "--user enable --now " + unit_base_name(root) + ".timer\n");
    expect_systemd_takes(result.written);
    const std::string service = read_file(base + ".service");
    const std::string timer = read_file(base + ".timer");
    EXPECT_NE(timer.find(c.on_calendar), std::string::npos) << timer;
    EXPECT_NE(timer.find("Persistent=true\n"), std::string::npos) << timer;
    // The command names the tool and ROOT by absolute paths, with systemd's
    // specifiers and variables doubled so that they stand for themselves.
    std::string quoted_root = root;
    for (size_t at = 0; (at = quoted_root.find_first_of("%$", at)) != std::string::npos; at += 2) {
      quoted_root.insert(at, 1, quoted_root[at]);
    }
    EXPECT_NE(service.find("\nExecStart=\"" + std::string(TALVEN_BOOK_BINARY) + "\" update \"" +
                           quoted_root + "\"\n"),
              std::string::npos)
        << service;
    EXPECT_NE(service.find("http://127.0.0.1:8000/mirror/"), std::string::npos) << service;

    // Scheduled again: the units are replaced; --off takes them away.
    request.time = DailyTime{22, 0};
    ASSERT_EQ(schedule_updates(system, request).way, ScheduleResult::Way::kSystemd);
    EXPECT_NE(read_file(base + ".timer").find("OnCalendar=*-*-* 22:00:00\n"), std::string::npos);
    write_file(systemctl.log, "");
    const ScheduleResult off = unschedule_updates(system, request);
    EXPECT_EQ(off.way, ScheduleResult::Way::kSystemd) << off.error;
    EXPECT_EQ(off.removed, (std::vector<std::string>{base + ".timer", base + ".service"}));
    EXPECT_EQ(systemctl.calls(), "--user show-environment\n--user disable --now " +
                                     unit_base_name(root) + ".timer\n--user daemon-reload\n");
    EXPECT_TRUE(fs::is_empty(dir.path + "/systemd/user"));
  }
}

TEST(Schedule, ASystemctlThatFailsIsNamedWithWhatItSaid) {
  RealSystem system;
  if (talven::testing::host_is_windows()) {
    GTEST_SKIP() << "schedule makes systemd units or a crontab line, which Windows has not "
                    "(its Task Scheduler is not done)";
  }
  TempDir dir;
  FakeSystemctl systemctl(0, 1);
  const ScheduleResult result =
      schedule_updates(system, request_for(dir.path, dir.path + "/units", systemctl));
  EXPECT_EQ(result.way, ScheduleResult::Way::kFailed);
  EXPECT_EQ(result.error, systemctl.script + " --user daemon-reload failed: systemctl says no");
}

// Without a user manager (no systemd, or no session), a crontab line does
// it: run by /bin/sh with cron's bare environment, it starts the tool by
// its absolute path, whatever the paths hold.
TEST(Schedule, WithoutAUserManagerACrontabLineThatNeedsNoPath) {
  RealSystem system;
  if (talven::testing::host_is_windows()) {
    GTEST_SKIP() << "schedule makes systemd units or a crontab line, which Windows has not "
                    "(its Task Scheduler is not done)";
  }
  TempDir dir;
  const std::string tool = dir.path + "/my tools 100%/talven-book";
  const std::string root = dir.path + "/it's calls";
  const std::string args_seen = dir.path + "/args";
  write_file(tool, "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done >'" + args_seen + "'\n"
                   "echo updated\n");
  fs::permissions(tool, fs::perms(0755));
  fs::create_directories(root);
  FakeSystemctl systemctl(1, 0);
  ScheduleRequest request = request_for(root, dir.path + "/units", systemctl);
  request.tool = tool;
  request.cron_minute = 10 * 60 + 47;
  ScheduleResult result = schedule_updates(system, request);
  ASSERT_EQ(result.way, ScheduleResult::Way::kCron);
  EXPECT_FALSE(fs::exists(dir.path + "/units"));
  EXPECT_EQ(result.cron_line.substr(0, 14), "47 10 * * * '/");
  request.time = DailyTime{6, 5};
  result = schedule_updates(system, request);
  ASSERT_EQ(result.cron_line.substr(0, 12), "5 6 * * * '/");
  // What cron hands the shell: all of the command, nothing on its input.
  const CronEntry cron = read_cron_line(result.cron_line);
  EXPECT_EQ(cron.fields, "5 6 * * * ");
  EXPECT_EQ(cron.input, "");
  const RunResult run = run_process("/usr/bin/env", {"-i", "/bin/sh", "-c", cron.command}, "/",
                                    "/nonexistent");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file(args_seen), "[update]\n[" + root + "]\n");
  EXPECT_EQ(read_file(root + "/update.log"), "updated\n");

  // --off there says which line to remove.
  const ScheduleResult off = unschedule_updates(system, request);
  EXPECT_EQ(off.way, ScheduleResult::Way::kCron);
  EXPECT_EQ(off.cron_line, result.cron_line);
  // No home, so no unit directory: the same, without asking systemctl.
  FakeSystemctl unused(0, 0);
  request = request_for(root, "", unused);
  EXPECT_EQ(schedule_updates(system, request).way, ScheduleResult::Way::kCron);
  EXPECT_EQ(unused.calls(), "");
}

}  // namespace
}  // namespace talven::tools
