// The daily update from the command line: init --update and schedule write
// units systemd takes and enable them through systemctl (a stand-in), or
// print a crontab line; the settings init is given reach update.conf.
#include "cli/schedule_command.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/fake_systemctl.h"
#include "fixtures/test_site.h"
#include "setup/schedule.h"
#include "testing/installation.h"
#include "update/http_client.h"

namespace talven::tools {
namespace {

namespace fs = std::filesystem;
using talven::testing::RunResult;
using talven::testing::TempDir;
using talven::testing::read_file;
using talven::testing::run_book_tool;
using talven::testing::run_process;
using test_site::FakeSystemctl;

TEST(ScheduleCommand, InitUpdateWritesTheSettingsAndEnablesTheTimer) {
  if (talven::testing::host_is_windows()) {
    GTEST_SKIP() << "schedule makes systemd units or a crontab line, which Windows has not "
                    "(its Task Scheduler is not done)";
  }
  TempDir dir;
  const std::string root = dir.path + "/my calls";
  const std::string home = dir.path + "/home";
  FakeSystemctl systemctl(0, 0);
  const std::vector<std::string> env = {"HOME=" + home, systemctl.setting()};
  RunResult run = run_book_tool({"init", root, "--call", "K3ABC", "--update", "--time", "6:30",
                                 "--source", "http://127.0.0.1:9/mirror", "--canada"},
                                "/", env);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::string base = home + "/.config/systemd/user/" + unit_base_name(root);
  const std::string timer = unit_base_name(root) + ".timer";
  for (const std::string& line :
       {"wrote " + root + "/update.conf\n", "wrote " + base + ".service\n",
        "wrote " + base + ".timer\n",
        "enabled " + timer + ": talven-book update '" + root +
            "' runs every day, at 06:30 local time\n",
        "Bring it up to date now:  talven-book update '" + root + "'\n"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\nin\n" << run.out;
  }
  EXPECT_EQ(run.out.find("Update it every day"), std::string::npos) << run.out;
  EXPECT_EQ(read_file(root + "/update.conf").substr(read_file(root + "/update.conf").find("source")),
            "source = http://127.0.0.1:9/mirror/\ncanada = yes\n");
  EXPECT_EQ(systemctl.calls(), "--user show-environment\n--user daemon-reload\n"
                               "--user enable --now " + timer + "\n");
  test_site::expect_systemd_takes({base + ".service", base + ".timer"});
  const std::string service = read_file(base + ".service");
  EXPECT_NE(service.find("\nExecStart=\"" + fs::canonical(TALVEN_BOOK_BINARY).string() +
                         "\" update \"" + root + "\"\n"),
            std::string::npos)
      << service;
  EXPECT_NE(service.find("the mirror http://127.0.0.1:9/mirror/, Canada's list too"),
            std::string::npos)
      << service;

  // schedule again, at the default time; then off.
  run = run_book_tool({"schedule", root}, "/", env);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(read_file(base + ".timer").find("OnCalendar=*-*-* 10:00:00 UTC\n"),
            std::string::npos);
  run = run_book_tool({"schedule", root, "--off"}, "/", env);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "removed " + base + ".timer\nremoved " + base + ".service\n"
                     "stopped and disabled " + timer + "\n");
  EXPECT_FALSE(fs::exists(base + ".timer"));
  run = run_book_tool({"schedule", root, "--off"}, "/", env);
  EXPECT_EQ(run.out, "no timer of '" + root + "' was there\n");
}

// The timer of a moved installation's old place still runs update there,
// which fails every day: init --repair names it, with the command that
// removes it, where it is there.
TEST(ScheduleCommand, RepairNamesTheTimerOfTheOldPlace) {
  if (talven::testing::host_is_windows()) {
    GTEST_SKIP() << "schedule makes systemd units or a crontab line, which Windows has not "
                    "(its Task Scheduler is not done)";
  }
  TempDir dir;
  const std::string old_root = dir.path + "/calls";
  const std::string root = dir.path + "/moved";
  FakeSystemctl systemctl(0, 0);
  const std::vector<std::string> env = {"HOME=" + dir.path + "/home", systemctl.setting()};
  ASSERT_EQ(run_book_tool({"init", old_root, "--call", "K3ABC", "--update"}, "/", env).status, 0);
  fs::rename(old_root, root);
  RunResult run = run_book_tool({"init", root, "--repair"}, "/", env);
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string timer = unit_base_name(old_root) + ".timer";
  EXPECT_NE(run.out.find(timer + " still updates " + old_root + ", where the installation was, "
                         "and fails there: talven-book schedule " + old_root +
                         " --off removes it\n"),
            std::string::npos)
      << run.out;
  ASSERT_EQ(run_book_tool({"schedule", old_root, "--off"}, "/", env).status, 0);
  EXPECT_FALSE(fs::exists(dir.path + "/home/.config/systemd/user/" + timer));

  // Moved again, from a place that has no timer: nothing to name.
  fs::rename(root, old_root);
  run = run_book_tool({"init", old_root, "--repair"}, "/", env);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("rewrote " + old_root + "/talven.CFG"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("still updates"), std::string::npos) << run.out;
}

// Without a user manager, schedule prints a crontab line, which cron's bare
// environment runs as it stands (here with a ROOT whose update fails fast:
// the line's own exit status shows the tool ran).
TEST(ScheduleCommand, WithoutAUserManagerItPrintsACrontabLine) {
  if (talven::testing::host_is_windows()) {
    GTEST_SKIP() << "schedule makes systemd units or a crontab line, which Windows has not "
                    "(its Task Scheduler is not done)";
  }
  TempDir dir;
  const std::string root = dir.path + "/calls";
  ASSERT_EQ(run_book_tool({"init", root, "--call", "K3ABC", "--no-default"}).status, 0);
  FakeSystemctl systemctl(1, 0);
  const RunResult run = run_book_tool({"schedule", root, "--time", "23:05"}, "/",
                                      {"HOME=" + dir.path, systemctl.setting()});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string intro = "there is no systemd user manager to ask, so add this line with "
                            "crontab -e:\n";
  ASSERT_EQ(run.out.substr(0, intro.size()), intro) << run.out;
  const std::string line = run.out.substr(intro.size());
  const std::string tool = fs::canonical(TALVEN_BOOK_BINARY).string();
  EXPECT_EQ(line, "5 23 * * * " + tool + " update " + root + " >" + root +
                      "/update.log 2>&1\n");
  EXPECT_FALSE(fs::exists(dir.path + "/.config/systemd"));
  if (!talven::testing::shell_starts_built_programs()) {
    GTEST_SKIP() << "a shell cannot start the built programs of this cross build by their paths";
  }
  // update.conf names a server that is not there: the run fails at once.
  talven::testing::write_file(root + "/update.conf", "source = http://127.0.0.1:9/\n");
  const RunResult cron = run_process("/usr/bin/env", {"-i", "/bin/sh", "-c", line.substr(11)},
                                     "/", "/nonexistent", 60);
  EXPECT_EQ(cron.status, 1) << read_file(root + "/update.log");
  EXPECT_NE(read_file(root + "/update.log").find("talven-book update:"), std::string::npos)
      << read_file(root + "/update.log");
}

TEST(ScheduleCommand, UsageErrorsAndAMissingInstallation) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"init", dir.path + "/r", "--call", "K3ABC", "--time", "06:00"}, 2,
       "--time goes with --update"},
      {{"init", dir.path + "/r", "--call", "K3ABC", "--default", "--no-default"}, 2,
       "--default and --no-default cannot both be given"},
      {{"init", dir.path + "/r", "--call", "K3ABC", "--source", "ftp://mirror/"}, 2, "ftp://"},
      {{"schedule", dir.path, "--time", "24:00"}, 2, "--time takes a time of day as HH:MM"},
      {{"schedule", dir.path, "--off", "--time", "06:00"}, 2, "--off takes no --time"},
      {{"schedule"}, 2, "no ROOT"},
      {{"schedule", dir.path + "/none"}, 1,
       talven::testing::normal_path(dir.path + "/none") +
           " is not a directory; make the installation first"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    const RunResult run = run_book_tool(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
  EXPECT_FALSE(fs::exists(dir.path + "/r"));
}

// The first path of the README: init --update, then the first update, and
// the installation is current and updates itself, and a host program
// started in any directory, with no configuration of its own, finds it.
// The site on 127.0.0.1 stands in for the public ones (through --source,
// which init keeps in update.conf); the timer's run is its service's
// command, taken from the unit as systemd would run it.
TEST(ScheduleCommand, InitUpdateThenUpdateGiveACurrentInstallationEveryProgramFinds) {
  if (test_site::python()[0] == '\0') GTEST_SKIP() << "no python3 for the test site";
  if (!http_support()) GTEST_SKIP() << http_support_hint();
  if (talven::testing::host_is_windows()) {
    GTEST_SKIP() << "init --update registers no daily task on Windows yet";
  }
  constexpr int64_t kSunday = 1704585600;  // 2024-01-07 00:00:00 UTC
  TempDir dir;
  test_site::TestSite site(dir.path);
  ASSERT_TRUE(site.running());
  site.put("complete/l_amat.zip", test_site::uls_zip(dir.path, 'W', 5), kSunday);
  site.put("canada/amateur_delim.zip", test_site::canada_zip(dir.path), kSunday);
  const std::string root = dir.path + "/calls";
  const std::string home = dir.path + "/home";
  FakeSystemctl systemctl(0, 0);
  const std::vector<std::string> env = {"HOME=" + home, systemctl.setting()};

  RunResult run = run_book_tool({"init", root, "--call", "K3ABC", "--text-c", "Springfield, MA",
                                 "--update", "--source", site.base(), "--canada"},
                                "/", env);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  run = run_book_tool({"update", root, "--timeout", "5"}, "/", env);
  ASSERT_EQ(run.status, 0) << run.out << run.err;

  // A host program's own copy of talven in its own directory.
  const std::string logger = dir.path + "/logger";
  fs::create_directories(logger);
  fs::copy_file(TALVEN_BINARY, logger + "/talven");
  const auto lookup = [&](const std::string& call) {
    return run_process(logger + "/talven", {"A", "B", "C", "D", call}, logger, "/nonexistent", 10,
                       {"HOME=" + home})
        .out;
  };
  const std::string record =
      "Callbook lookup at K3ABC, Springfield, MA\n\n\nK3WAA    EXTRA\nJANE DOE \n1003 W STREET\n";
  EXPECT_EQ(lookup("K3WAA").substr(0, record.size()), record);
  EXPECT_NE(lookup("VA3QQQ").find("\nVA3QQQ   HONS\nSam Rivers \n"), std::string::npos);

  // The next day's run, as the timer starts it: the unit's command line.
  site.put("daily/l_am_mon.zip", test_site::uls_zip(dir.path, 'M', 3), kSunday + 86400);
  const std::string unit =
      read_file(home + "/.config/systemd/user/" + unit_base_name(root) + ".service");
  const size_t exec = unit.find("\nExecStart=");
  ASSERT_NE(exec, std::string::npos) << unit;
  const std::string command = unit.substr(exec + 11, unit.find('\n', exec + 1) - exec - 11);
  const RunResult timer =
      run_process("/usr/bin/env", {"-i", "/bin/sh", "-c", command}, "/", "/nonexistent", 60);
  EXPECT_EQ(timer.status, 0) << timer.out << timer.err;
  EXPECT_NE(timer.out.find("US callbook: importing l_amat.zip, l_am_mon.zip\n"),
            std::string::npos)
      << timer.out;
  EXPECT_NE(lookup("K0MAA").find("\nK0MAA    EXTRA\nJANE DOE \n1000 M STREET\n"),
            std::string::npos);
}

}  // namespace
}  // namespace talven::tools
