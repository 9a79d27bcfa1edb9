// The daily update from the command line: init --update and schedule write
// units systemd takes and enable them through systemctl (a stand-in), or
// install a crontab line through crontab (a stand-in on the PATH the test
// sets), or say that nothing was scheduled; the time is chosen once and
// kept; settings, init and update change or tell what the daily job takes.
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
using talven::testing::write_file;
using test_site::FakeCrontab;
using test_site::FakeSystemctl;

// The tool run with PATH naming only `path_dir` (the stand-in crontab's
// directory, or an empty one for a machine without crontab), so no test
// reaches the crontab of the user who runs it.
RunResult run_tool(const std::vector<std::string>& args, const std::string& path_dir,
                   const std::vector<std::string>& env) {
  return run_process(TALVEN_BOOK_BINARY, args, "/", path_dir, 120, env);
}

TEST(ScheduleCommand, InitUpdateWritesTheSettingsAndEnablesTheTimer) {
  if (talven::testing::host_is_windows()) {
    GTEST_SKIP() << "schedule makes systemd units or a crontab line, which Windows has not "
                    "(there it registers a task: schedule_command_windows_test.cc)";
  }
  TempDir dir;
  const std::string root = dir.path + "/my calls";
  const std::string home = dir.path + "/home";
  FakeSystemctl systemctl(0, 0);
  FakeCrontab crontab;
  const std::vector<std::string> env = {"HOME=" + home, systemctl.setting()};
  RunResult run = run_tool({"init", root, "--call", "K3ABC", "--update", "--time", "6:30",
                            "--source", "http://127.0.0.1:9/mirror", "--canada"},
                           crontab.dir.path, env);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::string base = home + "/.config/systemd/user/" + unit_base_name(root);
  const std::string timer = unit_base_name(root) + ".timer";
  for (const std::string& line :
       {"wrote " + root + "/update.conf: source = http://127.0.0.1:9/mirror/, canada = yes\n",
        "wrote " + base + ".service\n", "wrote " + base + ".timer\n",
        "enabled " + timer + ": talven-book update '" + root +
            "' runs every day, at 06:30 local time\n",
        "changed " + root + "/update.conf: time = 06:30 (was not set)\n",
        "Bring it up to date now:  talven-book update '" + root + "'\n"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\nin\n" << run.out;
  }
  EXPECT_EQ(run.out.find("Update it every day"), std::string::npos) << run.out;
  const std::string conf = read_file(root + "/update.conf");
  EXPECT_EQ(conf.substr(conf.find("\nsource")),
            "\nsource = http://127.0.0.1:9/mirror/\ncanada = yes\ntime = 06:30\n");
  EXPECT_EQ(systemctl.calls(), "--user show-environment\n--user daemon-reload\n"
                               "--user enable --now " + timer + "\n");
  test_site::expect_systemd_takes({base + ".service", base + ".timer"});
  const std::string service = read_file(base + ".service");
  EXPECT_NE(service.find("\nExecStart=\"" + fs::canonical(TALVEN_BOOK_BINARY).string() +
                         "\" update \"" + root + "\"\n"),
            std::string::npos)
      << service;
  // The service's run, as systemd starts it, fails (update.conf names a
  // server that is not there): its status fails the unit, and what it said
  // goes to the journal.
  if (talven::testing::shell_starts_built_programs()) {
    const size_t exec = service.find("\nExecStart=") + 11;
    const RunResult failed = run_process(
        "/usr/bin/env", {"-i", "/bin/sh", "-c", service.substr(exec, service.find('\n', exec) - exec)},
        "/", "/nonexistent", 60);
    EXPECT_EQ(failed.status, 1) << failed.out << failed.err;
    EXPECT_NE(failed.err.find("talven-book update: "), std::string::npos) << failed.err;
  }

  // schedule again: the time the installation keeps, not another one.
  run = run_tool({"schedule", root}, crontab.dir.path, env);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(read_file(base + ".timer").find("OnCalendar=*-*-* 06:30:00\n"), std::string::npos);
  EXPECT_EQ(run.out.find("update.conf"), std::string::npos) << run.out;
  // status tells what the job takes, when, and what runs it.
  run = run_tool({"status", root}, crontab.dir.path, env);
  EXPECT_NE(run.out.find("Daily update\n"
                         "  books            the US callbook and the Canada book\n"
                         "  source           the mirror http://127.0.0.1:9/mirror/\n"
                         "  time             every day at 06:30 local time\n"
                         "  run by           " + timer + ", a systemd user timer (journalctl "
                         "--user -u '" + unit_base_name(root) + "')\n"),
            std::string::npos)
      << run.out;
  // Off: the units go, and the crontab is looked at for a line too.
  run = run_tool({"schedule", root, "--off"}, crontab.dir.path, env);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "removed " + base + ".timer\nremoved " + base + ".service\n"
                     "stopped and disabled " + timer + "\n");
  EXPECT_FALSE(fs::exists(base + ".timer"));
  run = run_tool({"schedule", root, "--off"}, crontab.dir.path, env);
  EXPECT_EQ(run.out, "nothing updated '" + root + "' every day: no timer of it was there, "
                     "and your crontab has no line of it\n");
  EXPECT_EQ(crontab.calls(), "-l\n-l\n-l\n");
}

// Where there is no user manager: the line goes into the user's crontab
// (the stand-in's), the minute picked once and kept, so that scheduling
// again finds the line as it is; --print only prints it; without crontab
// nothing is scheduled, and the status says so.  The line, run as cron
// runs it, prints what the failing update said (for cron to mail).
TEST(ScheduleCommand, WithoutAUserManagerTheCrontabGetsTheLine) {
  if (talven::testing::host_is_windows()) {
    GTEST_SKIP() << "schedule makes systemd units or a crontab line, which Windows has not "
                    "(there it registers a task: schedule_command_windows_test.cc)";
  }
  TempDir dir;
  const std::string root = dir.path + "/calls";
  ASSERT_EQ(run_book_tool({"init", root, "--call", "K3ABC", "--no-default"}).status, 0);
  FakeSystemctl systemctl(1, 0);
  FakeCrontab crontab;
  TempDir no_crontab;
  const std::vector<std::string> env = {"HOME=" + dir.path, systemctl.setting()};
  const std::string tool = fs::canonical(TALVEN_BOOK_BINARY).string();

  // Neither: status 1, nothing written, and what to install.
  RunResult run = run_tool({"schedule", root}, no_crontab.path, env);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("talven-book schedule: not scheduled: there is no systemd user manager "
                         "to ask (systemctl --user), and no crontab program along PATH.  Install "
                         "cron"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(root + "/update.conf"));
  EXPECT_FALSE(fs::exists(dir.path + "/.config/systemd"));
  // init --update the same, and its next steps keep the way to schedule.
  run = run_tool({"init", dir.path + "/other", "--call", "K3ABC", "--no-default", "--update"},
                 no_crontab.path, env);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("talven-book init: not scheduled: "), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("Update it every day:  talven-book schedule " + dir.path + "/other\n"),
            std::string::npos)
      << run.out;

  run = run_tool({"schedule", root}, crontab.dir.path, env);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string intro = "installed this line in your crontab (crontab -l shows it):\n  ";
  ASSERT_EQ(run.out.substr(0, intro.size()), intro) << run.out;
  const std::string line = run.out.substr(intro.size(), run.out.find('\n', intro.size()) -
                                                            intro.size() + 1);
  EXPECT_EQ(read_file(crontab.table), line);
  const std::string command = tool + " update " + root + " >" + root + "/update.log 2>&1 || cat " +
                              root + "/update.log # talven-book schedule " + root + "\n";
  EXPECT_EQ(line.substr(line.size() - command.size()), command) << line;
  // The time picked: from 10:00 to 11:59 UTC, kept in update.conf.
  const std::string conf = read_file(root + "/update.conf");
  const size_t time_at = conf.find("\ntime = 1");
  ASSERT_NE(time_at, std::string::npos) << conf;
  const std::optional<DailyTime> picked = parse_daily_time(conf.substr(time_at + 8, 9));
  ASSERT_TRUE(picked.has_value()) << conf;
  EXPECT_TRUE(picked->utc);
  EXPECT_TRUE(picked->hour == 10 || picked->hour == 11) << conf;
  EXPECT_NE(run.out.find("wrote " + root + "/update.conf: time = " + daily_time_text(*picked) +
                         "\n"),
            std::string::npos)
      << run.out;
  // Again: the same minute, the line there as it is, nothing written.
  for (int i = 0; i < 3; ++i) {
    run = run_tool({"schedule", root}, crontab.dir.path, env);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, run.out.find('\n', run.out.find('\n') + 1) + 1),
              "your crontab has the line of " + root + " already:\n  " + line);
  }
  EXPECT_EQ(read_file(root + "/update.conf"), conf);
  // --print only prints, the same line.
  const std::string calls = crontab.calls();
  run = run_tool({"schedule", root, "--print"}, no_crontab.path, env);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "add this line with crontab -e (nothing was installed):\n" + line);
  EXPECT_EQ(crontab.calls(), calls);
  run = run_tool({"status", root}, crontab.dir.path, env);
  EXPECT_NE(run.out.find("  time             every day at " + daily_time_text(*picked) + "\n"
                         "  run by           a line of your crontab: " +
                         line.substr(0, line.size() - 1) + "\n"),
            std::string::npos)
      << run.out;
  run = run_tool({"status", root}, no_crontab.path, env);
  EXPECT_NE(run.out.find("  run by           nothing: talven-book schedule " + root +
                         " sets it up\n"),
            std::string::npos)
      << run.out;

  if (!talven::testing::shell_starts_built_programs()) {
    GTEST_SKIP() << "a shell cannot start the built programs of this cross build by their paths";
  }
  // update.conf names a server that is not there: the run fails at once,
  // and says so on the job's output, which cron mails.
  talven::testing::write_file(root + "/update.conf",
                              "source = http://127.0.0.1:9/\n" + conf.substr(time_at + 1));
  const std::string job = line.substr(line.find(" * * * ") + 7);
  const RunResult cron = run_process("/usr/bin/env", {"-i", "/bin/sh", "-c", job}, "/",
                                     "/nonexistent", 60);
  EXPECT_NE(cron.out.find("talven-book update: "), std::string::npos) << cron.out << cron.err;
  EXPECT_EQ(cron.out, read_file(root + "/update.log"));
  // And status has it too.
  run = run_tool({"status", root}, no_crontab.path, env);
  EXPECT_NE(run.out.find("  result           failed\n"), std::string::npos) << run.out;
}

// The timer of a moved installation's old place, or its crontab line,
// still runs update there, which fails every day: init --repair names
// each, with the command that removes it, and says only what it did.
TEST(ScheduleCommand, RepairNamesWhatStillUpdatesTheOldPlace) {
  if (talven::testing::host_is_windows()) {
    GTEST_SKIP() << "schedule makes systemd units or a crontab line, which Windows has not "
                    "(there it registers a task: schedule_command_windows_test.cc)";
  }
  TempDir dir;
  const std::string old_root = dir.path + "/calls";
  const std::string root = dir.path + "/moved";
  FakeSystemctl systemctl(0, 0);
  FakeSystemctl no_manager(1, 0);
  FakeCrontab crontab;
  const std::vector<std::string> env = {"HOME=" + dir.path + "/home", systemctl.setting()};
  ASSERT_EQ(run_tool({"init", old_root, "--call", "K3ABC", "--update"}, crontab.dir.path, env)
                .status,
            0);
  // And a crontab line of it, from a time without a user manager.
  ASSERT_EQ(run_tool({"schedule", old_root}, crontab.dir.path,
                     {"HOME=" + dir.path + "/home", no_manager.setting()})
                .status,
            0);
  const std::string line = read_file(crontab.table);
  fs::rename(old_root, root);
  RunResult run = run_tool({"init", root, "--repair"}, crontab.dir.path, env);
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string timer = unit_base_name(old_root) + ".timer";
  const std::string off = ", and fails there: talven-book schedule " + old_root + " --off removes it\n";
  EXPECT_NE(run.out.find(timer + " still updates " + old_root + ", where the installation was" +
                         off),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("your crontab's line\n  " + line + "still updates " + old_root +
                         ", where the installation was" + off),
            std::string::npos)
      << run.out;
  // What it rewrote it did not keep.
  EXPECT_NE(run.out.find("rewrote " + root + "/STATION.DAT for " + root + " (--repair)\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("kept " + root + "/STATION.DAT"), std::string::npos) << run.out;
  run = run_tool({"schedule", old_root, "--off"}, crontab.dir.path, env);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("stopped and disabled " + timer + "\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("removed this line from your crontab:\n  " + line), std::string::npos)
      << run.out;
  EXPECT_FALSE(fs::exists(dir.path + "/home/.config/systemd/user/" + timer));
  EXPECT_EQ(read_file(crontab.table), "");

  // Moved again, from a place that nothing updates: nothing to name.
  fs::rename(root, old_root);
  run = run_tool({"init", old_root, "--repair"}, crontab.dir.path, env);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("rewrote " + old_root + "/talven.CFG"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("still updates"), std::string::npos) << run.out;
}

// settings changes what the daily job takes, each option alone, and
// reschedules when the time changes; init --canada on an installation
// that is there changes it too; update --canada on one that does not take
// Canada's list says how to make it daily, and status tells of such a
// book.
TEST(ScheduleCommand, SettingsChangeWhatTheDailyJobTakes) {
  if (talven::testing::host_is_windows()) {
    GTEST_SKIP() << "schedule makes systemd units or a crontab line, which Windows has not "
                    "(there it registers a task: schedule_command_windows_test.cc)";
  }
  TempDir dir;
  const std::string root = dir.path + "/calls";
  const std::string home = dir.path + "/home";
  FakeSystemctl systemctl(0, 0);
  FakeCrontab crontab;
  const std::vector<std::string> env = {"HOME=" + home, systemctl.setting()};
  ASSERT_EQ(run_tool({"init", root, "--call", "K3ABC"}, crontab.dir.path, env).status, 0);
  const std::string conf = root + "/update.conf";

  RunResult run = run_tool({"settings", root}, crontab.dir.path, env);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Daily update\n"
                     "  books            the US callbook\n"
                     "  source           the public download sites\n"
                     "  time             not chosen yet (talven-book schedule " + root +
                     " picks one from 10:00 to 11:59 UTC)\n"
                     "  run by           nothing: talven-book schedule " + root +
                     " sets it up\n");
  EXPECT_FALSE(fs::exists(conf));

  // init --canada on the installation there: the setting changes.
  run = run_tool({"init", root, "--canada"}, crontab.dir.path, env);
  EXPECT_EQ(run.status, 2);  // init needs --call (or --repair) on its own
  run = run_tool({"init", root, "--call", "K3ABC", "--canada"}, crontab.dir.path, env);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("wrote " + conf + ": canada = yes\n"), std::string::npos) << run.out;
  write_file(conf, "# mine\ncanada = yes\n");
  run = run_tool({"init", root, "--call", "K3ABC", "--source", "http://127.0.0.1:9/m"},
                 crontab.dir.path, env);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("changed " + conf + ": source = http://127.0.0.1:9/m/ (was not set)\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(read_file(conf), "# mine\ncanada = yes\nsource = http://127.0.0.1:9/m/\n");

  // Scheduled by a timer; then another time: scheduled again at it.
  ASSERT_EQ(run_tool({"schedule", root, "--time", "05:15"}, crontab.dir.path, env).status, 0);
  const std::string timer_file =
      home + "/.config/systemd/user/" + unit_base_name(root) + ".timer";
  write_file(systemctl.log, "");
  run = run_tool({"settings", root, "--canada", "no", "--source", "default"}, crontab.dir.path,
                 env);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.substr(0, run.out.find("Daily update")),
            "changed " + conf + ": source = (none: the public download sites) (was "
            "http://127.0.0.1:9/m/), canada = no (was yes)\n");
  EXPECT_EQ(systemctl.calls(), "");  // the time stays: not scheduled again
  run = run_tool({"settings", root, "--time", "21:40"}, crontab.dir.path, env);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("changed " + conf + ": time = 21:40 (was 05:15)\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("  time             every day at 21:40 local time\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(read_file(timer_file).find("OnCalendar=*-*-* 21:40:00\n"), std::string::npos);
  EXPECT_NE(systemctl.calls().find("--user enable --now"), std::string::npos);
  EXPECT_EQ(read_file(conf), "# mine\ncanada = no\ntime = 21:40\n");
  run = run_tool({"settings", root, "--time", "21:40"}, crontab.dir.path, env);
  EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), conf + " holds these settings already\n");
  // The books' encoding for the daily job's imports, as update reads it.
  run = run_tool({"settings", root, "--text-encoding", "CP437"}, crontab.dir.path, env);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1),
            "changed " + conf + ": text-encoding = cp437 (was not set)\n");
  EXPECT_EQ(read_file(conf), "# mine\ncanada = no\ntime = 21:40\ntext-encoding = cp437\n");

  // Refused, and nothing changed.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"settings", root, "--canada", "maybe"}, 2, "--canada takes yes or no"},
      {{"settings", root, "--source", "ftp://m/"}, 2, "ftp://"},
      {{"settings", root, "--time", "25:00"}, 2, "--time takes a time of day"},
      {{"settings", root, "--text-encoding", "latin-9"}, 2, "--text-encoding takes"},
      {{"settings", dir.path + "/none", "--canada", "yes"}, 1, "none is not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    run = run_tool(c.args, crontab.dir.path, env);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
  write_file(conf, "canada = perhaps\n");
  run = run_tool({"settings", root, "--canada", "yes"}, crontab.dir.path, env);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(conf + ":1: canada takes yes or no"), std::string::npos) << run.err;
  EXPECT_EQ(read_file(conf), "canada = perhaps\n");
}

// A Canada book fetched once by update --canada, where update.conf does
// not take Canada's list: update says how to make it daily, and status
// says the daily update does not refresh it.
TEST(ScheduleCommand, ACanadaBookFetchedOnceIsNotLeftToGoStaleQuietly) {
  if (test_site::python()[0] == '\0') GTEST_SKIP() << "no python3 for the test site";
  if (!http_support()) GTEST_SKIP() << http_support_hint();
  constexpr int64_t kSunday = 1704585600;  // 2024-01-07 00:00:00 UTC
  test_site::SiteAndInstallation w;
  ASSERT_TRUE(w.ready);
  w.site.put("complete/l_amat.zip", test_site::uls_zip(w.dir.path, 'W', 5), kSunday);
  w.site.put("canada/amateur_delim.zip", test_site::canada_zip(w.dir.path), kSunday);
  const std::string note = "Canada book: " + w.root + "/update.conf does not take Canada's "
                           "list, so the daily update does not refresh this book: talven-book "
                           "settings " + w.root + " --canada yes makes it daily\n";
  RunResult run = run_book_tool(w.update({"--canada"}));
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find(note), std::string::npos) << run.out;
  TempDir no_crontab;
  run = run_tool({"status", w.root}, no_crontab.path, {});
  EXPECT_NE(run.out.find("Canada book\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  not refreshed    by the daily update, as " + w.root +
                         "/update.conf does not take Canada's list: talven-book settings " +
                         w.root + " --canada yes makes it daily\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("  books            the US callbook\n"), std::string::npos) << run.out;
  // Made daily: neither says it any more.
  ASSERT_EQ(run_tool({"settings", w.root, "--canada", "yes"}, no_crontab.path, {}).status, 0);
  run = run_book_tool(w.update({"--canada"}));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find("does not take Canada's"), std::string::npos) << run.out;
  run = run_tool({"status", w.root}, no_crontab.path, {});
  EXPECT_EQ(run.out.find("not refreshed"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("  books            the US callbook and the Canada book\n"),
            std::string::npos)
      << run.out;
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
      {{"schedule", dir.path, "--off", "--time", "06:00"}, 2, "--off takes no --time or --print"},
      {{"schedule", dir.path, "--off", "--print"}, 2, "--off takes no --time or --print"},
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
