// The README's quick start, run as a new user runs it: its own lines, from
// a copy of the sources, in a scratch HOME, against the download site on
// 127.0.0.1 instead of the public one, with a stand-in for crontab or
// systemctl.  The result must be a self-updating installation that the
// program started in another directory finds, in the number of commands
// the README gives.
//
// What is not as the README has it, and why: the sources are a copy of
// this tree (its files as they are, not a clone of a commit), the init
// line gets "--source SITE" after it (the test site instead of the public
// one, which init keeps in update.conf for the update line and the daily
// runs), and PATH is the test's (the stand-in's directory, then cmake's
// and the system's), as a fresh shell's would not hold ~/.local/bin.  The
// build directory is configured beforehand with -DTALVEN_TESTS=OFF, which
// the quick start's own cmake line keeps: the programs it installs are the
// same, and the test does not build the whole suite a second time.  The
// real ~/.local and the real crontab are never touched: HOME is a scratch
// directory and the crontab found along PATH is the stand-in.
//
// It builds the programs once, so it is slow: labelled `long`.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/fake_systemctl.h"
#include "fixtures/test_site.h"
#include "testing/installation.h"
#include "update/http_client.h"

namespace talven::tools {
namespace {

namespace fs = std::filesystem;
using talven::testing::RunResult;
using talven::testing::run_process;

constexpr int64_t kSunday = 1704585600;  // 2024-01-07 00:00:00 UTC
constexpr int64_t kDay = 86400;
// The number of commands the README gives for the way from a clone to a
// self-updating installation ("these three commands").
constexpr size_t kCommands = 3;

// The lines of the README's quick start: the sh block after its marker.
std::vector<std::string> quick_start_lines(const std::string& readme) {
  std::vector<std::string> lines;
  const size_t marker = readme.find("<!-- quick start");
  if (marker == std::string::npos) return lines;
  size_t at = readme.find("```sh\n", marker);
  if (at == std::string::npos) return lines;
  at += 6;
  for (size_t end; (end = readme.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = readme.substr(at, end - at);
    if (line == "```") break;
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// A copy of the source tree in `to`, as a clone holds it: without the
// build directories and git's own.
void copy_sources(const std::string& to) {
  fs::create_directories(to);
  for (const fs::directory_entry& entry : fs::directory_iterator(TALVEN_SOURCE_DIR)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("build") || name == ".git") continue;
    fs::copy(entry.path(), fs::path(to) / name,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
}

// Runs `command` with the shell in `cwd` with `path` and `env`.
RunResult shell(const std::string& command, const std::string& cwd, const std::string& path,
                const std::vector<std::string>& env, double seconds = 120) {
  return run_process("/bin/sh", {"-c", command}, cwd, path, seconds, env);
}

// The text of the record the program prints for `call`, started in `cwd`
// by its path with only HOME to find its configuration by.
std::string lookup(const std::string& home, const std::string& call, const std::string& cwd) {
  const RunResult run = run_process(home + "/.local/bin/talven", {"-", "-", "-", "-", call}, cwd,
                                    "/usr/bin:/bin", 10, {"HOME=" + home});
  EXPECT_EQ(run.status, 0) << run.err;
  return run.out;
}

TEST(ReadmeQuickStart, MakesASelfUpdatingInstallationInThreeCommands) {
  if (testing::host_is_windows()) {
    GTEST_SKIP() << "the quick start is the shell's, on Linux and the other POSIX systems";
  }
  if (test_site::python()[0] == '\0') GTEST_SKIP() << "no python3 for the test site";
  if (!http_support()) GTEST_SKIP() << http_support_hint();
  const std::vector<std::string> lines =
      quick_start_lines(testing::read_file(TALVEN_SOURCE_DIR "/README.md"));
  ASSERT_EQ(lines.size(), kCommands) << "the README's quick start, after its marker";
  ASSERT_NE(testing::read_file(TALVEN_SOURCE_DIR "/README.md").find("these three commands"),
            std::string::npos);

  testing::TempDir dir;
  const std::string clone = dir.path + "/clone";
  copy_sources(clone);
  test_site::TestSite site(dir.path, 1800);
  ASSERT_TRUE(site.running());
  // Licences K0WAA ... of the weekly file, of which Monday's gives 1000 to
  // 1002 the new calls K0MAA K1MAA K2MAA; both date themselves.
  site.put("complete/l_amat.zip",
           test_site::uls_zip(dir.path, 'W', 30, "Sun Jan  7 05:31:21 EST 2024", true), kSunday);
  site.put("daily/l_am_mon.zip",
           test_site::uls_zip(dir.path, 'M', 3, "Mon Jan  8 08:00:10 EST 2024"), kSunday + kDay);

  // The lines as the test runs them: the init line from the test site.
  std::string script = "set -e\n";
  bool source_given = false;
  for (const std::string& line : lines) {
    const bool init = line.find("talven-book init ") != std::string::npos;
    script += line + (init ? " --source " + site.base() : "") + "\n";
    source_given = source_given || init;
  }
  ASSERT_TRUE(source_given) << script;
  const std::string cmake_dir = fs::path(TALVEN_CMAKE_COMMAND).parent_path().string();
  const RunResult configured =
      run_process(TALVEN_CMAKE_COMMAND, {"-S", ".", "-B", "build", "-DTALVEN_TESTS=OFF"}, clone,
                  cmake_dir + ":/usr/bin:/bin", 300);
  ASSERT_EQ(configured.status, 0) << configured.out << configured.err;

  // Once where cron is there and no user manager, once with a user
  // manager; the second build is the first one's, as it was left.  Licence
  // 1000 has the call of the latest daily file: K0MAA, then K0EAA of the
  // one the first daily run takes, K0HAA of the second's.
  char latest = 'M';
  for (const bool user_manager : {false, true}) {
    SCOPED_TRACE(user_manager ? "a systemd user manager" : "cron");
    const std::string home = dir.path + (user_manager ? "/home-systemd" : "/home-cron");
    fs::create_directories(home);
    test_site::FakeCrontab crontab;
    test_site::FakeSystemctl systemctl(user_manager ? 0 : 1, 0);
    const std::string path = crontab.dir.path + ":" + cmake_dir + ":/usr/bin:/bin";
    const std::vector<std::string> env = {"HOME=" + home, "SHELL=/bin/sh", systemctl.setting()};
    const RunResult run = shell(script, clone, path, env, 1500);
    ASSERT_EQ(run.status, 0) << run.out.substr(run.out.size() > 4000 ? run.out.size() - 4000 : 0)
                             << run.err;
    // ~/.local/bin is not on this PATH: init said so, and how.
    EXPECT_NE(run.out.find("  export PATH=\"" + home + "/.local/bin:$PATH\"\n"), std::string::npos)
        << run.out;

    // A program started in another directory finds the installation and
    // the week's records.
    fs::create_directories(dir.path + "/elsewhere");
    const std::string call = std::string("K0") + latest + "AA";
    EXPECT_NE(lookup(home, call, dir.path + "/elsewhere").find("\n" + call + "    EXTRA\n"),
              std::string::npos)
        << call;

    // It updates itself: the scheduled command, run as the scheduler runs
    // it, takes the next daily file.
    std::string daily;
    if (user_manager) {
      const std::string units = home + "/.config/systemd/user/";
      std::string service;
      for (const fs::directory_entry& entry : fs::directory_iterator(units)) {
        if (entry.path().extension() == ".service") service = testing::read_file(entry.path().string());
      }
      const size_t exec = service.find("\nExecStart=");
      ASSERT_NE(exec, std::string::npos) << service;
      daily = service.substr(exec + 11, service.find('\n', exec + 1) - exec - 11);
      EXPECT_NE(systemctl.calls().find("--user enable --now talven-update-"), std::string::npos)
          << systemctl.calls();
    } else {
      const std::string table = testing::read_file(crontab.table);
      const std::string tag = " # talven-book schedule " + home + "/calls";
      const size_t end = table.find(tag);
      ASSERT_NE(end, std::string::npos) << table;
      // The command after the five time fields.
      size_t start = 0;
      for (int field = 0; field < 5; ++field) start = table.find(' ', start) + 1;
      daily = table.substr(start, end - start);
    }
    const char day = user_manager ? 'H' : 'E';
    latest = day;
    site.put(user_manager ? "daily/l_am_thu.zip" : "daily/l_am_wed.zip",
             test_site::uls_zip(dir.path, day, 3,
                                user_manager ? "Thu Jan 11 08:00:10 EST 2024"
                                             : "Wed Jan 10 08:00:10 EST 2024"),
             kSunday + (user_manager ? 4 : 3) * kDay);
    const RunResult scheduled = shell(daily, "/", "/usr/bin:/bin", {"HOME=" + home}, 300);
    EXPECT_EQ(scheduled.status, 0) << daily << "\n" << scheduled.out << scheduled.err;
    EXPECT_NE(lookup(home, std::string("K0") + day + "AA", "/").find(std::string("\nK0") + day +
                                                                     "AA    EXTRA\n"),
              std::string::npos)
        << daily;
  }
}

}  // namespace
}  // namespace talven::tools
