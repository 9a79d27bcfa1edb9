// The daily update: units that systemd takes, enabled through systemctl
// (a stand-in here: no test has a running systemd), or a crontab line that
// runs without PATH.
#include "setup/schedule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/fake_systemctl.h"
#include "system/real_system.h"
#include "testing/installation.h"

namespace talven::tools {
namespace {

namespace fs = std::filesystem;
using talven::testing::RunResult;
using talven::testing::TempDir;
using talven::testing::read_file;
using talven::testing::run_process;
using talven::testing::write_file;
using test_site::FakeCrontab;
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
                    "(there it registers a task: schedule_command_windows_test.cc)";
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

ScheduleRequest request_for(const std::string& root, const std::string& unit_dir,
                            const FakeSystemctl& systemctl) {
  ScheduleRequest request;
  request.tool = TALVEN_BOOK_BINARY;
  request.root = root;
  request.time = DailyTime{10, 47, true};
  request.unit_dir = unit_dir;
  request.systemctl = {systemctl.script};
  return request;
}

TEST(Schedule, WritesUnitsSystemdTakesAndEnablesTheTimer) {
  RealSystem system;
  if (talven::testing::host_is_windows()) {
    GTEST_SKIP() << "schedule makes systemd units or a crontab line, which Windows has not "
                    "(there it registers a task: schedule_command_windows_test.cc)";
  }
  struct Case {
    const char* name;
    std::string root_name;
    DailyTime time;
    const char* on_calendar;
  } cases[] = {
      {"the time picked from the two hours from 10:00 UTC", "calls", DailyTime{10, 47, true},
       "\nOnCalendar=*-*-* 10:47:00 UTC\nPersistent=true\n"},
      {"a local time and a ROOT that systemd must not expand", "my calls %h $HOME",
       DailyTime{6, 5, false}, "\nOnCalendar=*-*-* 06:05:00\nPersistent=true\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string root = dir.path + "/" + c.root_name;
    fs::create_directories(root);
    FakeSystemctl systemctl(0, 0);
    FakeCrontab crontab;
    ScheduleRequest request = request_for(root, dir.path + "/systemd/user", systemctl);
    request.time = c.time;
    request.crontab = crontab.script;
    const ScheduleResult result = schedule_updates(system, request);
    ASSERT_EQ(result.way, ScheduleResult::Way::kSystemd) << result.error;
    const std::string base = dir.path + "/systemd/user/" + unit_base_name(root);
    ASSERT_EQ(result.written, (std::vector<std::string>{base + ".service", base + ".timer"}));
    EXPECT_EQ(systemctl.calls(), "--user show-environment\n--user daemon-reload\n"
                                 "--user enable --now " + unit_base_name(root) + ".timer\n");
    // A user manager there: the crontab is not asked.
    EXPECT_EQ(crontab.calls(), "");
    expect_systemd_takes(result.written);
    const std::string service = read_file(base + ".service");
    const std::string timer = read_file(base + ".timer");
    EXPECT_NE(timer.find(c.on_calendar), std::string::npos) << timer;
    // The time is the installation's, the same every day.
    EXPECT_EQ(timer.find("Randomized"), std::string::npos) << timer;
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

    // Scheduled again: the units are replaced; --off takes them away.
    request.time = DailyTime{22, 0, false};
    ASSERT_EQ(schedule_updates(system, request).way, ScheduleResult::Way::kSystemd);
    EXPECT_NE(read_file(base + ".timer").find("OnCalendar=*-*-* 22:00:00\n"), std::string::npos);
    write_file(systemctl.log, "");
    const ScheduleResult off = unschedule_updates(system, request);
    EXPECT_EQ(off.way, ScheduleResult::Way::kOff) << off.error;
    EXPECT_TRUE(off.stopped);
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
                    "(there it registers a task: schedule_command_windows_test.cc)";
  }
  TempDir dir;
  FakeSystemctl systemctl(0, 1);
  const ScheduleResult result =
      schedule_updates(system, request_for(dir.path, dir.path + "/units", systemctl));
  EXPECT_EQ(result.way, ScheduleResult::Way::kFailed);
  EXPECT_EQ(result.error, systemctl.script + " --user daemon-reload failed: systemctl says no");
}

// Without a user manager (no systemd, or no session), the line goes into
// the user's crontab itself, beside every line of the user's: replaced
// where it stands when the time changes, left alone when it is there, and
// taken out again by --off.
TEST(Schedule, WithoutAUserManagerTheLineGoesIntoTheCrontabBesideTheOthers) {
  RealSystem system;
  if (talven::testing::host_is_windows()) {
    GTEST_SKIP() << "schedule makes systemd units or a crontab line, which Windows has not "
                    "(there it registers a task: schedule_command_windows_test.cc)";
  }
  TempDir dir;
  const std::string root = dir.path + "/calls";
  const std::string other = dir.path + "/calls2";
  fs::create_directories(root);
  FakeSystemctl systemctl(1, 0);
  FakeCrontab crontab;
  const std::string mine = "MAILTO=me@example.org\n# my own jobs\n0 1 * * * /bin/true\n";
  write_file(crontab.table, mine);
  ScheduleRequest request = request_for(root, dir.path + "/units", systemctl);
  request.crontab = crontab.script;
  request.time = DailyTime{6, 5, false};
  ScheduleResult result = schedule_updates(system, request);
  ASSERT_EQ(result.way, ScheduleResult::Way::kCron) << result.error;
  EXPECT_FALSE(result.cron_kept);
  EXPECT_TRUE(result.cron_removed.empty());
  EXPECT_FALSE(fs::exists(dir.path + "/units"));
  const std::string tool = TALVEN_BOOK_BINARY;
  const std::string line_0605 = "5 6 * * * " + tool + " update " + root + " >" + root +
                                "/update.log 2>&1 || cat " + root +
                                "/update.log # talven-book schedule " + root + "\n";
  EXPECT_EQ(result.cron_line, line_0605);
  EXPECT_EQ(read_file(crontab.table), mine + line_0605);
  EXPECT_EQ(crontab.calls(), "-l\n-\n");

  // The same again: the crontab holds it, and is not written.
  write_file(crontab.log, "");
  result = schedule_updates(system, request);
  EXPECT_EQ(result.way, ScheduleResult::Way::kCron);
  EXPECT_TRUE(result.cron_kept);
  EXPECT_EQ(crontab.calls(), "-l\n");

  // Another installation's line beside it, and one the user added after
  // it; then another time for the first: its line is replaced where it
  // stands.
  ScheduleRequest second = request;
  second.root = other;
  ASSERT_EQ(schedule_updates(system, second).way, ScheduleResult::Way::kCron);
  const std::string line_other = crontab_line(system, second);
  write_file(crontab.table, read_file(crontab.table) + "30 2 * * * /bin/date\n");
  request.time = DailyTime{22, 0, false};
  result = schedule_updates(system, request);
  ASSERT_EQ(result.way, ScheduleResult::Way::kCron) << result.error;
  EXPECT_EQ(result.cron_removed, (std::vector<std::string>{line_0605.substr(0, line_0605.size() - 1)}));
  const std::string line_2200 = crontab_line(system, request);
  EXPECT_EQ(line_2200.substr(0, 11), "0 22 * * * ");
  EXPECT_EQ(read_file(crontab.table), mine + line_2200 + line_other + "30 2 * * * /bin/date\n");

  // The line an earlier talven-book printed for the user to add (without
  // the comment) is taken for ROOT's too.
  const std::string printed = "47 10 * * * /home/me/.local/bin/talven-book update " + root +
                              " >" + root + "/update.log 2>&1";
  write_file(crontab.table, mine + printed + "\n");
  EXPECT_EQ(crontab_lines_of(read_file(crontab.table), root), (std::vector<std::string>{printed}));
  EXPECT_TRUE(crontab_lines_of(read_file(crontab.table), other).empty());
  result = schedule_updates(system, request);
  EXPECT_EQ(result.cron_removed, (std::vector<std::string>{printed}));
  EXPECT_EQ(read_file(crontab.table), mine + line_2200);

  // --off takes ROOT's line out, and only it.
  write_file(crontab.table, read_file(crontab.table) + line_other);
  const ScheduleResult off = unschedule_updates(system, request);
  EXPECT_EQ(off.way, ScheduleResult::Way::kOff) << off.error;
  EXPECT_FALSE(off.stopped);
  EXPECT_EQ(off.cron_removed, (std::vector<std::string>{line_2200.substr(0, line_2200.size() - 1)}));
  EXPECT_EQ(read_file(crontab.table), mine + line_other);
  EXPECT_TRUE(unschedule_updates(system, request).cron_removed.empty());
  EXPECT_EQ(read_file(crontab.table), mine + line_other);

  // A user without a crontab gets one of the line alone.
  fs::remove(crontab.table);
  ASSERT_EQ(schedule_updates(system, request).way, ScheduleResult::Way::kCron);
  EXPECT_EQ(read_file(crontab.table), line_2200);
}

// A crontab that cannot be read is not written over (the user's lines
// would be lost), and one that cannot be written says so.
TEST(Schedule, ACrontabThatFailsIsNamedAndLeftAsItWas) {
  RealSystem system;
  if (talven::testing::host_is_windows()) {
    GTEST_SKIP() << "schedule makes systemd units or a crontab line, which Windows has not "
                    "(there it registers a task: schedule_command_windows_test.cc)";
  }
  TempDir dir;
  FakeSystemctl systemctl(1, 0);
  for (const auto& [mode, said] :
       {std::pair{FakeCrontab::Mode::kReadFails, " -l failed: crontab: cannot read the spool"},
        std::pair{FakeCrontab::Mode::kWriteFails, " - failed: crontab: says no"}}) {
    SCOPED_TRACE(said);
    FakeCrontab crontab(mode);
    write_file(crontab.table, "0 1 * * * /bin/true\n");
    ScheduleRequest request = request_for(dir.path, dir.path + "/units", systemctl);
    request.crontab = crontab.script;
    for (const ScheduleResult& result : {schedule_updates(system, request), unschedule_updates(system, request)}) {
      if (mode == FakeCrontab::Mode::kWriteFails && result.way == ScheduleResult::Way::kOff) {
        continue;  // nothing of ROOT's to take out, so nothing written
      }
      EXPECT_EQ(result.way, ScheduleResult::Way::kFailed);
      EXPECT_EQ(result.error, crontab.script + said);
    }
    EXPECT_EQ(read_file(crontab.table), "0 1 * * * /bin/true\n");
    EXPECT_EQ(crontab.calls().find("-\n") != std::string::npos,
              mode == FakeCrontab::Mode::kWriteFails);
  }
}

// The line run as cron runs it: the command after the five fields given
// to /bin/sh with cron's bare environment.  It starts the tool by its
// absolute path, whatever the paths hold, prints nothing when the update
// succeeds (cron mails only what a job prints) and everything the run
// said when it fails.
TEST(Schedule, TheCrontabLineRunsWithoutPathAndSpeaksOnlyOfAFailure) {
  RealSystem system;
  if (talven::testing::host_is_windows()) {
    GTEST_SKIP() << "schedule makes systemd units or a crontab line, which Windows has not "
                    "(there it registers a task: schedule_command_windows_test.cc)";
  }
  TempDir dir;
  const std::string tool = dir.path + "/my tools 100%/talven-book";
  const std::string root = dir.path + "/it's 50% calls";
  const std::string args_seen = dir.path + "/args";
  const std::string fail = dir.path + "/fail";
  write_file(tool, "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done >'" + args_seen + "'\n"
                   "echo fetched\n"
                   "if [ -e '" + fail + "' ]; then echo 'talven-book update: it broke' >&2; "
                   "exit 1; fi\n");
  fs::permissions(tool, fs::perms(0755));
  fs::create_directories(root);
  FakeSystemctl systemctl(1, 0);
  ScheduleRequest request = request_for(root, dir.path + "/units", systemctl);
  request.tool = tool;
  request.print = true;
  const ScheduleResult result = schedule_updates(system, request);
  ASSERT_EQ(result.way, ScheduleResult::Way::kPrinted);
  EXPECT_EQ(systemctl.calls(), "");
  // What cron hands the shell: all of the command, nothing on its input.
  const CronEntry cron = read_cron_line(result.cron_line);
  EXPECT_EQ(cron.input, "");
  const std::string command = cron.command;
  RunResult run = run_process("/usr/bin/env", {"-i", "/bin/sh", "-c", command}, "/",
                              "/nonexistent");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out + run.err, "");
  EXPECT_EQ(read_file(args_seen), "[update]\n[" + root + "]\n");
  EXPECT_EQ(read_file(root + "/update.log"), "fetched\n");
  write_file(fail, "");
  run = run_process("/usr/bin/env", {"-i", "/bin/sh", "-c", command}, "/", "/nonexistent");
  EXPECT_EQ(run.out, "fetched\ntalven-book update: it broke\n");
  EXPECT_EQ(run.err, "");
  // Its comment names ROOT, for the next schedule to find it.
  EXPECT_EQ(crontab_lines_of(result.cron_line, root).size(), 1u);
  // A ROOT with a line feed cannot stand in one.
  request.root = dir.path + "/two\nlines";
  EXPECT_EQ(schedule_updates(system, request).way, ScheduleResult::Way::kFailed);
}

// Neither a user manager nor crontab: nothing is scheduled, and nothing
// written.  The package's installation: its own timer does it.
TEST(Schedule, NothingToScheduleAndThePackagesInstallation) {
  RealSystem system;
  if (talven::testing::host_is_windows()) {
    GTEST_SKIP() << "schedule makes systemd units or a crontab line, which Windows has not "
                    "(there it registers a task: schedule_command_windows_test.cc)";
  }
  TempDir dir;
  const std::string root = dir.path + "/var/lib/talven";
  fs::create_directories(root);
  write_file(root + "/talven.CFG", "");
  FakeSystemctl systemctl(1, 0);
  ScheduleRequest request = request_for(root, dir.path + "/units", systemctl);
  EXPECT_EQ(schedule_updates(system, request).way, ScheduleResult::Way::kNone);
  EXPECT_FALSE(fs::exists(dir.path + "/units"));
  // No home, so no unit directory: systemctl is not asked either.
  FakeSystemctl unused(0, 0);
  EXPECT_EQ(schedule_updates(system, request_for(root, "", unused)).way, ScheduleResult::Way::kNone);
  EXPECT_EQ(unused.calls(), "");

  const std::string timer = dir.path + "/lib/systemd/system/talven-update.timer";
  request.package.config = dir.path + "/etc/talven/talven.CFG";
  request.package.timers = {dir.path + "/usr/lib/systemd/system/talven-update.timer", timer};
  fs::create_directories(dir.path + "/etc/talven");
  fs::create_symlink(root + "/talven.CFG", request.package.config);
  EXPECT_FALSE(is_package_installation(system, root, request.package));  // no timer
  fs::create_directories(fs::path(timer).parent_path());
  write_file(timer, "");
  EXPECT_TRUE(is_package_installation(system, root, request.package));
  EXPECT_TRUE(is_package_installation(system, root + "/", request.package));
  EXPECT_FALSE(is_package_installation(system, dir.path, request.package));
  write_file(systemctl.log, "");
  for (const ScheduleResult& result : {schedule_updates(system, request), unschedule_updates(system, request)}) {
    EXPECT_EQ(result.way, ScheduleResult::Way::kPackage);
    EXPECT_EQ(result.timer, "talven-update.timer");
  }
  EXPECT_EQ(systemctl.calls(), "");
  EXPECT_TRUE(scheduled_updates(system, request).package);
}

}  // namespace
}  // namespace talven::tools
