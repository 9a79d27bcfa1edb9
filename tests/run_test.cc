// Whole runs of the built program: start-up paths, notices and statuses.
#include "app/run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "testing/books.h"
#include "testing/installation.h"

namespace talven {
namespace {

using testing::Installation;
using testing::RunResult;
using testing::run_process;
using testing::TempDir;
using testing::write_file;

const char kBanner[] =
    "\nTALVEN.EXE Version 1.0 - callbook lookup\n"
    "\nIncorrect usage, please see doc file.\n\n";

// A copy of the built program alone in a directory of its own.
struct LoneProgram {
  TempDir dir;
  std::string program = dir.path + "/talven";
  LoneProgram() {
    std::filesystem::copy_file(TALVEN_BINARY, program);
    chmod(program.c_str(), 0755);
  }
};

TEST(Run, FewerThanFiveArgumentsPrintTheBannerAndOpenNothing) {
  LoneProgram lone;  // no configuration anywhere: opening one would fail
  for (int count = 0; count <= 4; ++count) {
    SCOPED_TRACE(count);
    std::vector<std::string> args(static_cast<size_t>(count), "x");
    RunResult r = run_process(lone.program, args, lone.dir.path, "/nonexistent");
    EXPECT_EQ(r.out, kBanner);
    EXPECT_EQ(r.status, kStatusUsage);
  }
}

// The system's default place is looked at last by every run; a machine
// with the package installed has a configuration there.
bool system_default_there() {
  return std::filesystem::exists("/etc/talven/talven.CFG");
}

TEST(Run, NoConfigurationAnywhere) {
  if (system_default_there()) GTEST_SKIP() << "/etc/talven/talven.CFG is there";
  LoneProgram lone;
  TempDir home;  // the user's default directories, empty
  for (const std::vector<std::string>& env :
       {std::vector<std::string>{},
        {"HOME=" + home.path, "XDG_CONFIG_HOME=" + home.path + "/xdg"}}) {
    RunResult r = run_process(lone.program, {"A", "B", "C", "D", "K3ABC"},
                              lone.dir.path, "/nonexistent:/also-not", 10, env);
    EXPECT_EQ(r.out, " Config file cannot be opened.\n\n");
    EXPECT_EQ(r.status, kStatusFailure);
    EXPECT_EQ(r.err, "");
  }
}

// The heading is printed after the station file is read, so its codes
// print the station's texts; then the lookup's own output follows (here
// the notice of a book that is not there).
TEST(Run, HeadingAfterStartUp) {
  Installation inst;
  inst.write("STATION.DAT", "k3abc/p\n\n\nSTATION C\n" + inst.root +
                                "\n5\n6\n7\n8\n9\nTEXT V\n");
  std::string messages = testing::kMarkerMessages;
  messages.replace(messages.find("HEAD $O\n"), 8,
                   "HEAD $O at $c$W%s%n$$ $V $I$U$x.\n");
  inst.write("MSG.TXT", messages);
  RunResult r = inst.lookup("k3abc");
  EXPECT_EQ(r.out, "HEAD K3ABC at STATION C\n%s%n$ TEXT V .\n" + inst.root +
                       "CALLBK\\CALLBKC.DAT B4\nB2\n");
  EXPECT_EQ(r.status, kStatusFailure);
}

TEST(Run, ConfigurationFoundInCurrentDirectoryOrAlongPath) {
  Installation inst;  // its talven.CFG, STATION.DAT and MSG.TXT are used
  LoneProgram lone;
  std::string cfg = testing::read_file(inst.path("talven.CFG"));
  struct Case {
    const char* name;
    std::string cwd;
    std::string path_env;
  } cases[] = {
      {"current directory", inst.root, "/nonexistent"},
      {"second PATH entry", lone.dir.path, "/nonexistent::" + inst.dir.path},
      {"PATH entry with trailing slash", lone.dir.path, inst.root},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = run_process(lone.program, {"A", "B", "C", "D", "K3ABC"},
                              c.cwd, c.path_env);
    EXPECT_EQ(r.out.substr(0, 12), "HEAD N0CALL\n");
  }
}

// Where neither the program's directory, the current directory nor PATH
// holds the configuration, the user's default directory does: a host
// program started anywhere finds the installation.  The bare name is
// looked for there, so a copy named otherwise looks for its own name.
TEST(Run, ConfigurationFoundInTheUsersDefaultDirectoryLast) {
  if (system_default_there()) GTEST_SKIP() << "/etc/talven/talven.CFG is there";
  Installation inst;  // its talven.CFG, STATION.DAT and MSG.TXT are used
  const std::string cfg = testing::read_file(inst.path("talven.CFG"));
  TempDir home;
  const std::string xdg = home.path + "/xdg";
  struct Case {
    const char* name;
    std::vector<std::string> env;
    std::string placed;   // where the configuration is put
    std::string program;  // the copy's name
    bool found;
  } cases[] = {
      {"XDG_CONFIG_HOME", {"HOME=/nonexistent", "XDG_CONFIG_HOME=" + xdg},
       xdg + "/talven/talven.CFG", "talven", true},
      {"XDG_CONFIG_HOME with a trailing slash", {"XDG_CONFIG_HOME=" + xdg + "/"},
       xdg + "/talven/talven.CFG", "talven", true},
      {"HOME when XDG_CONFIG_HOME is unset", {"HOME=" + home.path},
       home.path + "/.config/talven/talven.CFG", "talven", true},
      {"HOME when XDG_CONFIG_HOME is empty", {"HOME=" + home.path, "XDG_CONFIG_HOME="},
       home.path + "/.config/talven/talven.CFG", "talven", true},
      {"HOME when XDG_CONFIG_HOME is relative", {"HOME=" + home.path, "XDG_CONFIG_HOME=xdg"},
       home.path + "/.config/talven/talven.CFG", "talven", true},
      {"not below HOME when XDG_CONFIG_HOME is set", {"HOME=" + home.path, "XDG_CONFIG_HOME=" + xdg},
       home.path + "/.config/talven/talven.CFG", "talven", false},
      {"the name in other case", {"XDG_CONFIG_HOME=" + xdg},
       xdg + "/TALVEN/TALVEN.cfg", "talven", true},
      {"a copy named LOOKUP.EXE looks for LOOKUP.CFG", {"XDG_CONFIG_HOME=" + xdg},
       xdg + "/talven/LOOKUP.CFG", "LOOKUP.EXE", true},
      {"and not for talven.CFG", {"XDG_CONFIG_HOME=" + xdg},
       xdg + "/talven/talven.CFG", "LOOKUP.EXE", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(xdg);
    std::filesystem::remove_all(home.path + "/.config");
    write_file(c.placed, cfg);
    TempDir elsewhere;  // the host program's directory
    const std::string program = elsewhere.path + "/" + c.program;
    std::filesystem::copy_file(TALVEN_BINARY, program);
    chmod(program.c_str(), 0755);
    RunResult r = run_process(program, {"A", "B", "C", "D", "K3ABC"},
                              elsewhere.path, "/nonexistent", 10, c.env);
    if (c.found) {
      EXPECT_EQ(r.out.substr(0, 12), "HEAD N0CALL\n") << r.out;
    } else {
      EXPECT_EQ(r.out, " Config file cannot be opened.\n\n");
    }
  }
}

// The places the program has always looked at come first: a configuration
// there wins over the user's default.
TEST(Run, EarlierPlacesWinOverTheUsersDefault) {
  Installation inst;
  Installation other;  // the default names another installation
  other.write("STATION.DAT", "D3FLT\n\n\nTEXT C\n" + other.root + "\n");
  TempDir xdg;
  write_file(xdg.path + "/talven/talven.CFG", testing::read_file(other.path("talven.CFG")));
  LoneProgram lone;
  const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + xdg.path};
  struct Case {
    const char* name;
    std::string program, cwd, path_env;
  } cases[] = {
      {"beside the program", inst.root + "talven", lone.dir.path, "/nonexistent"},
      {"current directory", lone.program, inst.root, "/nonexistent"},
      {"PATH", lone.program, lone.dir.path, "/nonexistent:" + inst.root},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = run_process(c.program, {"A", "B", "C", "D", "K3ABC"}, c.cwd,
                              c.path_env, 10, env);
    EXPECT_EQ(r.out.substr(0, 12), "HEAD N0CALL\n") << r.out;
  }
  RunResult r = run_process(lone.program, {"A", "B", "C", "D", "K3ABC"},
                            lone.dir.path, "/nonexistent", 10, env);
  EXPECT_EQ(r.out.substr(0, 11), "HEAD D3FLT\n") << r.out;
}

TEST(Run, FailureNoticesOfStartUp) {
  struct Case {
    const char* name;
    std::string config;   // %R stands for the installation root
    std::string station;  // empty: keep the default
    std::string expected;
  } cases[] = {
      {"two value lines only", "%RSTATION.DAT\n%R\n", "", "Cannot open "},
      {"tab-comment line is the third value", "%RSTATION.DAT\n%R\n\t# x\n%RMSG.TXT\n",
       "", "Cannot open "},
      {"message file missing", "%RSTATION.DAT\n%R\n  %RNONE.TXT  ; x\n", "",
       "Cannot open %RNONE.TXT"},
      {"station file missing", "%RNONE.DAT\n%R\n%RMSG.TXT\n", "",
       "%RNONE.DAT B4\nB2\n"},
      {"station file is a directory", "%RCALLBK\n%R\n%RMSG.TXT\n", "",
       "%RCALLBK B4\nB2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Installation inst;
    std::filesystem::create_directories(inst.path("CALLBK"));
    auto fill = [&](std::string s) {
      for (size_t at; (at = s.find("%R")) != std::string::npos;) s.replace(at, 2, inst.root);
      return s;
    };
    inst.write("talven.CFG", fill(c.config));
    RunResult r = inst.lookup("K3ABC");
    EXPECT_EQ(r.out, fill(c.expected));
    EXPECT_EQ(r.status, kStatusFailure);
  }
}

TEST(Run, DosPathsAreMappedAndMatchedWithoutCase) {
  Installation inst;
  // Drive letter, backslashes and names in other case than on disk.
  std::string dos_root = "C:" + inst.root;
  for (char& ch : dos_root) {
    if (ch == '/') ch = '\\';
  }
  inst.write("talven.CFG", dos_root + "station.dat\n" + dos_root + "\n" +
                               dos_root + "msg.txt\n");
  RunResult r = inst.lookup("K3ABC");
  EXPECT_EQ(r.out.substr(0, 12), "HEAD N0CALL\n");
}

// A found record ends with the WP text of its squeezed call: "K 3ABC"
// reaches the index as K3ABC.  A WP index that cannot be opened is
// reported after the record, and the run ends on it.
TEST(Run, RecordEndsWithTheWpTextOfItsSqueezedCall) {
  Installation inst;
  inst.write("CALLBK/CALLBKC.DAT", "K 3ABC\n");
  inst.write("CALLBK/CALLBKC.IDX", testing::index_file({}, "K 3ABC"));
  inst.write("wp/WP_SYS.NDX", testing::wp_index({{"K3ABC", 0}}));
  inst.write("wp/WP.SYS", testing::wp_records({"WP TEXT"}));
  RunResult r = inst.lookup("K3ABC");
  EXPECT_EQ(r.out, "HEAD N0CALL\n\nK3ABC    \n  \n\n\nL18 WP TEXT\n\n");
  EXPECT_EQ(r.status, kStatusOk);

  inst.write("STATION.DAT", "N0CALL\n\n\nTEXT C\n" + inst.root + "none\n");
  r = inst.lookup("K3ABC");
  EXPECT_EQ(r.out, "HEAD N0CALL\n\nK3ABC    \n  \n\n\nCannot open " + inst.root +
                       "none\\wp\\WP_SYS.NDX\n");
  EXPECT_EQ(r.status, kStatusFailure);
}

// The century of a date comes from today's year in the local time zone:
// a two-digit year equal to this year's stays in this century by the
// backward rule, one more would go back a century.  The zones lie 26 hours
// apart, so around the new year they disagree about the year; `date`
// says which year each one has.
TEST(Run, TodaysYearIsTheLocalYear) {
  Installation inst;
  inst.write("wp/WP_SYS.NDX", "");
  inst.write("wp/WP.SYS", "");
  for (const std::string zone : {"AAA-14", "BBB+12", "UTC0"}) {
    SCOPED_TRACE(zone);
    RunResult year = testing::run_process("/bin/date", {"+%Y"}, "/", "/bin",
                                          10, {"TZ=" + zone});
    ASSERT_EQ(year.status, 0) << year.err;
    const std::string y = year.out.substr(0, 4);
    inst.write("DXBOOKS/UK.CBK", "G3ABC,,,,," + y.substr(2) + "001\n");
    RunResult r = testing::run_process(inst.root + "talven",
                                       {"A", "B", "C", "D", "G3ABC"}, inst.root,
                                       "/nonexistent", 10, {"TZ=" + zone});
    EXPECT_NE(r.out.find("L13 M1 1, " + y + "\n"), std::string::npos) << r.out;
  }
}

// Output that cannot be written fails the run, whatever it would have
// ended in, the banner included: the caller must not take a cut record for
// a whole one.  /dev/full takes nothing; the record fits the output buffer,
// so it fails at the last flush, while a heading longer than the buffer
// fails at a write during the run.  The program writes nothing else, not
// even to the error stream.
TEST(Run, OutputThatCannotBeWrittenFailsTheRun) {
  LoneProgram lone;
  Installation inst;
  inst.write("CALLBK/CALLBKC.DAT", "K 3ABC\n");
  inst.write("CALLBK/CALLBKC.IDX", testing::index_file({}, "K 3ABC"));
  inst.write("wp/WP_SYS.NDX", testing::wp_index({{"K3ABC", 0}}));
  inst.write("wp/WP.SYS", testing::wp_records({"WP TEXT"}));
  Installation long_heading;
  long_heading.write("DXBOOKS/UK.CBK", "G3ABC\n");
  std::string messages = testing::kMarkerMessages;
  messages.replace(messages.find("HEAD $O\n"), 8, std::string(20000, 'H') + "\n");
  long_heading.write("MSG.TXT", messages);
  struct Case {
    const char* name;
    std::string program;
    std::vector<std::string> args;
    int status;  // when the output can be written
  };
  const Case cases[] = {
      {"the banner", lone.program, {}, kStatusUsage},
      {"a record and its WP text", inst.root + "talven", {"A", "B", "C", "D", "K3ABC"},
       kStatusOk},
      {"the not-found notice", inst.root + "talven", {"A", "B", "C", "D", "K3XYZ"}, kStatusOk},
      {"a failure notice", inst.root + "talven", {"A", "B", "C", "D", "G3ABC"},
       kStatusFailure},
      {"a heading longer than the buffer", long_heading.root + "talven",
       {"A", "B", "C", "D", "G3ABC"}, kStatusOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string cwd = c.program.substr(0, c.program.rfind('/'));
    const RunResult written = run_process(c.program, c.args, cwd, "/nonexistent");
    EXPECT_EQ(written.status, c.status);
    EXPECT_NE(written.out, "");
    const RunResult full = run_process(
        "/bin/sh", testing::output_to("/dev/full", c.program, c.args), cwd, "/nonexistent");
    EXPECT_EQ(full.status, kStatusFailure);
    EXPECT_EQ(full.out, "");
    EXPECT_EQ(full.err, "");
  }
}

}  // namespace
}  // namespace talven
