// talven-book init: a whole installation that the program reads, files
// already there kept, and paths the configuration cannot hold refused;
// then a lookup from the installation's directory, with the built and
// with the installed programs.
#include "setup/init.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/text_file.h"
#include "settings/config.h"
#include "settings/settings.h"
#include "settings/station.h"
#include "testing/installation.h"

namespace talven::tools {
namespace {

namespace fs = std::filesystem;
using talven::testing::RunResult;
using talven::testing::TempDir;
using talven::testing::read_file;
using talven::testing::run_book_tool;
using talven::testing::run_process;
using talven::testing::snapshot_files;
using talven::testing::write_file;

const std::string kSampleMessages =
    read_file(TALVEN_SOURCE_DIR "/sample/MESSAGES.TXT");

// What a run finds through the configuration file `config`, read with the
// program's own readers.
struct Found {
  Settings settings;
  std::string message_file;
};
Found found_through(const std::string& config) {
  Found found;
  TextFile file;
  EXPECT_TRUE(file.open(config)) << config;
  found.message_file = read_configuration(file, found.settings);
  EXPECT_TRUE(load_station_file(found.settings.station_path, found.settings));
  return found;
}

TEST(Init, LaysOutWhatIsMissingAndKeepsWhatIsThere) {
  const std::vector<std::string> all = {
      "/CALLBK/CALLBKC.DAT", "/CALLBK/CALLBKC.IDX", "/DXBOOKS/UK.CBK",
      "/DXBOOKS/ITALY.CBK",  "/DXBOOKS/CANADA.CBK", "/wp/WP_SYS.NDX",
      "/wp/WP.SYS",          "/MESSAGES.TXT",       "/STATION.DAT",
      "/talven.CFG"};
  auto all_but = [&](const std::vector<std::string>& left_out) {
    std::vector<std::string> files;
    for (const std::string& file : all) {
      if (std::find(left_out.begin(), left_out.end(), file) == left_out.end()) {
        files.push_back(file);
      }
    }
    return files;
  };
  struct Case {
    const char* name;
    std::map<std::string, std::string> before;  // files below ROOT
    int status;
    std::vector<std::string> written;  // below ROOT, in order
    std::vector<std::string> kept;
    std::string err;  // a part of standard error
  } cases[] = {
      {"an empty directory", {}, 0, all, {}, ""},
      {"some files there, one in other case",
       {{"/STATION.DAT", "W1AW\n\n\n\n{root}\n"}, {"/DXBOOKS/uk.cbk", "G3AAA,BROWN\n"}},
       0,
       all_but({"/STATION.DAT", "/DXBOOKS/UK.CBK"}),
       {"/DXBOOKS/uk.cbk", "/STATION.DAT"},
       ""},
      {"an index without its book",
       {{"/CALLBK/CALLBKC.IDX", "index"}},
       1,
       all_but({"/CALLBK/CALLBKC.DAT", "/CALLBK/CALLBKC.IDX", "/talven.CFG"}),
       {"/CALLBK/CALLBKC.IDX"},
       "/CALLBK/CALLBKC.DAT is missing, and it is written only with the "
       "files kept beside it: build the US book with talven-book build ROOT "
       "--us FILE"},
  };
  std::vector<Case> every_case(std::begin(cases), std::end(cases));
  if (!talven::testing::host_is_windows()) {
    every_case.push_back({"a book directory in other case, which new books would hide",
                   {{"/dxbooks/uk.cbk", "G3AAA,BROWN\n"}},
                   1,
                   {},
                   {},
                   "/dxbooks is named in other case than DXBOOKS"});
  } else {
    // Windows names the directory in any case: the new books go into it,
    // and nothing is hidden.
    every_case.push_back({"a book directory in other case, which is the same directory",
                   {{"/STATION.DAT", "W1AW\n\n\n\n{root}\n"}, {"/dxbooks/uk.cbk", "G3AAA,BROWN\n"}},
                   0,
                   all_but({"/STATION.DAT", "/DXBOOKS/UK.CBK"}),
                   {"/dxbooks/uk.cbk", "/STATION.DAT"},
                   ""});
  }
  for (const Case& c : every_case) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // As init names it, absolute and normal (on Windows with '\\').
    const std::string root = talven::testing::normal_path(dir.path + "/calls");
    // A file's name as the directory's list gives it.
    auto listed_as = [&](const std::string& file) {
      return talven::testing::in_dir(root, file.substr(1));
    };
    const auto with_root = [&](std::string text) {
      if (const size_t at = text.find("{root}"); at != std::string::npos) text.replace(at, 6, root);
      return text;
    };
    for (const auto& [file, contents] : c.before) write_file(root + file, with_root(contents));
    const RunResult run =
        run_book_tool({"init", root, "--call", "k3abc", "--text-c",
                       "Springfield, MA", "--text-v", "Weekly data"});
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    std::string listed;
    for (const std::string& file : c.written) listed += "wrote " + root + file + "\n";
    for (const std::string& file : c.kept) {
      listed += "kept " + root + file + ": it is there, and init never overwrites a file\n";
    }
    EXPECT_EQ(run.out.substr(0, listed.size()), listed);
    // The files that were there are unchanged, and nothing else is there
    // but what init says it wrote.
    std::map<std::string, std::string> files = snapshot_files(dir.path);
    for (const auto& [file, contents] : c.before) {
      EXPECT_EQ(files[listed_as(file)], with_root(contents)) << file;
      files.erase(listed_as(file));
    }
    EXPECT_EQ(files.size(), c.written.size());
    if (c.status != 0) continue;

    // The configuration names the files by absolute paths, and the
    // program's readers find the station's values through it.
    const std::string config = read_file(root + "/talven.CFG");
    EXPECT_EQ(config.substr(config.find("\n" + root)),
              "\n" + root + "/STATION.DAT\n" + root + "/\n" + root + "/MESSAGES.TXT\n");
    const Found found = found_through(root + "/talven.CFG");
    EXPECT_EQ(found.settings.book_root, root + "/");
    EXPECT_EQ(read_file(found.message_file), kSampleMessages);
    if (c.before.empty()) {
      EXPECT_EQ(found.settings.texts.own_call, "K3ABC");
      EXPECT_EQ(found.settings.texts.text_c, "Springfield, MA");
      EXPECT_EQ(found.settings.wp_home, root);
      EXPECT_EQ(found.settings.texts.text_v, "Weekly data");
    } else {
      EXPECT_EQ(found.settings.texts.own_call, "W1AW");
    }
    const std::string call = c.before.empty() ? "K3ABC" : "W1AW";
    EXPECT_NE(run.out.find((talven::testing::host_is_windows() ? "cd /d " : "cd ") + root +
                           " && talven - - - - " + call + "\n"),
              std::string::npos);
  }
}

TEST(Init, RefusesWhatTheProgramCouldNotRead) {
  TempDir dir;
  // /STATION.DAT after ROOT takes 12 of the 80 characters of value 1.
  ASSERT_LT(dir.path.size(), 67u) << "the temporary directory is too long";
  std::string long_root = dir.path + talven::testing::kDirSeparator;
  long_root += std::string(80 - 12 - long_root.size(), 'x');
  struct Case {
    std::string root;
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {long_root + "y", {"--call", "K3ABC"}, 1,
       "value 1 of talven.CFG, the station file, " + long_root +
           "y/STATION.DAT, would be 81 characters long, but the program reads "
           "it in pieces of 80 characters and could not name it.  Choose a ROOT "
           "of at most 68 characters"},
      {dir.path + "/a;b", {"--call", "K3ABC"}, 1, "holds ';' or '#'"},
      {dir.path + "/r", {"--call", "K3ABC/P"}, 1, "not made of letters and digits"},
      {dir.path + "/r", {"--call", "K3ABC", "--text-c", "a#b"}, 1, "holds ';' or '#'"},
      {dir.path + "/r", {"--call", "K3ABC", "--text-v", std::string(81, 'v')}, 1,
       "has 81 characters; the station's texts hold at most 80"},
      {dir.path + "/r", {"--call", "K3ABC", "--messages", dir.path + "/none"}, 1,
       "the message file " + dir.path + "/none cannot be read"},
      {dir.path + "/r", {}, 2, "no --call CALL given"},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // On POSIX systems the program would take the '\\' for a separator; on
  // Windows it is one.
  if (!talven::testing::host_is_windows()) {
    all.push_back({dir.path + "/a\\b", {"--call", "K3ABC"}, 1, "holds '\\'"});
  }
  for (const Case& c : all) {
    SCOPED_TRACE(c.err);
    std::vector<std::string> args = {"init", c.root};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const RunResult run = run_book_tool(args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(fs::is_empty(dir.path));
  }
  // A ROOT of exactly 68 characters is taken.
  EXPECT_EQ(run_book_tool({"init", long_root, "--call", "K3ABC"}).status, 0);
}

// A tool copied anywhere alone (C:\TOOLS\talven-book.exe) lays an
// installation out with the message file it holds; a MESSAGES.TXT beside
// it wins.  Whatever the message file, a station without a text of $c gets
// a heading without ", $c".
TEST(Init, MessageFileFromBesideTheToolOrBuiltIn) {
  TempDir dir;
  const std::string tools = dir.path + "/tools";
  fs::create_directories(tools);
  const std::string tool = tools + "/" + fs::path(TALVEN_BOOK_BINARY).filename().string();
  fs::copy_file(TALVEN_BOOK_BINARY, tool);
  const auto init = [&](const std::vector<std::string>& args) {
    return run_process(tool, args, "/", talven::testing::tool_search_path(),
                       talven::testing::hang_limit(60));
  };
  RunResult run = init({"init", dir.path + "/calls", "--call", "K3ABC", "--text-c",
                        "Springfield", "--no-default"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file(dir.path + "/calls/MESSAGES.TXT"), kSampleMessages);

  write_file(tools + "/MESSAGES.TXT", talven::testing::kMarkerMessages);
  run = init({"init", dir.path + "/beside", "--call", "K3ABC", "--no-default"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file(dir.path + "/beside/MESSAGES.TXT"), talven::testing::kMarkerMessages);

  write_file(dir.path + "/own.txt", kSampleMessages);
  run = init({"init", dir.path + "/own", "--call", "K3ABC", "--messages", dir.path + "/own.txt",
              "--no-default"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string copy = read_file(dir.path + "/own/MESSAGES.TXT");
  EXPECT_EQ(copy.find("Callbook lookup at $O, $c"), std::string::npos);
  EXPECT_NE(copy.find("\nCallbook lookup at $O$W$V\n"), std::string::npos);
  EXPECT_NE(run.out.find("without --text-c, \", $c\" was left out of the heading"),
            std::string::npos)
      << run.out;
}

// The output of a lookup of the own call in a new installation: the
// sample's heading and its notice of a call not found.
const char* const kNewLookup =
    "Callbook lookup at K3ABC, Springfield\n"
    "Weekly data\n"
    "Call not found in the callbook.\n";

TEST(Init, TheProgramLooksUpFromTheInstallationsDirectory) {
  TempDir dir;
  const std::string root = dir.path + "/calls";
  ASSERT_EQ(run_book_tool({"init", root, "--call", "K3ABC", "--text-c",
                           "Springfield", "--text-v", "Weekly data"})
                .status,
            0);
  // A copy of the built program, with no configuration file beside it, so
  // the one in the directory it runs in is taken.
  fs::create_directories(dir.path + "/bin");
  const RunResult run = run_process(talven::testing::copy_program(dir.path + "/bin"),
                                    {"-", "-", "-", "-", "K3ABC"}, root, "/nonexistent");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kNewLookup);
}

TEST(Init, TheInstalledToolAndProgramWorkTogether) {
  if (talven::testing::host_is_windows()) {
    GTEST_SKIP() << "it installs the build with cmake, a program of the build machine that the "
                    "Windows tests cannot start";
  }
  TempDir dir;
  const std::string prefix = dir.path + "/usr";
  const RunResult install = run_process(
      TALVEN_CMAKE_COMMAND, {"--install", TALVEN_BUILD_DIR, "--prefix", prefix},
      dir.path, "/usr/bin:/bin", 120);
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  EXPECT_EQ(read_file(prefix + "/share/talven/MESSAGES.TXT"), kSampleMessages);
  const std::string root = dir.path + "/calls";
  const RunResult init = run_process(
      prefix + "/bin/talven-book",
      {"init", root, "--call", "K3ABC", "--text-c", "Springfield", "--text-v",
       "Weekly data"},
      dir.path, "/usr/bin:/bin");
  ASSERT_EQ(init.status, 0) << init.out << init.err;
  EXPECT_EQ(read_file(root + "/MESSAGES.TXT"), kSampleMessages);
  const RunResult run = run_process(prefix + "/bin/talven",
                                    {"-", "-", "-", "-", "K3ABC"}, root,
                                    prefix + "/bin");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kNewLookup);
}

// A copy of the built program alone in `dir`/bin, with no configuration
// beside it.
std::string lone_program(const std::string& dir) {
  fs::create_directories(dir + "/bin");
  return talven::testing::copy_program(dir + "/bin");
}

// An installation moved to another directory still names the old place.
// init there names every such value and fails, changing nothing; with
// --repair it rewrites the configuration and station files for the new
// place, keeping the station's call and texts unless others are given.
TEST(Init, AMovedInstallationIsNamedAndRepaired) {
  TempDir dir;
  // As init names them (normal_path).
  const std::string old_root = talven::testing::normal_path(dir.path + "/calls");
  const std::string root = talven::testing::normal_path(dir.path + "/moved");
  ASSERT_EQ(run_book_tool({"init", old_root, "--call", "K3ABC", "--text-c", "Springfield",
                           "--text-v", "Weekly data"})
                .status,
            0);
  fs::rename(old_root, root);
  const auto before = snapshot_files(dir.path);
  RunResult run = run_book_tool({"init", root, "--call", "K3ABC"});
  EXPECT_EQ(run.status, 1);
  for (const std::string& line :
       {root + "/talven.CFG: value 1, the station file, is \"" + old_root +
            "/STATION.DAT\", not " + root + "/STATION.DAT",
        root + "/talven.CFG: value 2, the book root, is \"" + old_root + "/\", not " + root + "/",
        root + "/talven.CFG: value 3, the message file, is \"" + old_root +
            "/MESSAGES.TXT\", not " + root + "/MESSAGES.TXT",
        root + "/STATION.DAT: line 4, the WP home, is \"" + old_root + "\", not " + root,
        "talven-book init " + root + " --repair rewrites them for " + root +
            ", keeping the station's call and texts"}) {
    EXPECT_NE(run.err.find(line), std::string::npos) << line << "\nin\n" << run.err;
  }
  EXPECT_EQ(run.out.find("Look a call up"), std::string::npos) << run.out;
  EXPECT_EQ(snapshot_files(dir.path), before);

  // --repair looks for what still updates the old place: here along a
  // PATH without crontab, so the test reads no user's crontab.
  TempDir no_crontab;
  const auto repair = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"init", root, "--repair"});
    return run_process(TALVEN_BOOK_BINARY, args, "/",
                       talven::testing::host_is_windows() ? talven::testing::tool_search_path()
                                                          : no_crontab.path,
                       120);
  };
  run = repair({});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("rewrote " + root + "/STATION.DAT for " + root + " (--repair)\n"
                         "rewrote " + root + "/talven.CFG for " + root + " (--repair)\n"),
            std::string::npos)
      << run.out;
  // Each file is named once, for what was done with it: a file rewritten
  // is not said to be kept.
  EXPECT_EQ(run.out.find("kept " + root + "/STATION.DAT"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("kept " + root + "/MESSAGES.TXT"), std::string::npos) << run.out;
  Found found = found_through(root + "/talven.CFG");
  EXPECT_EQ(found.settings.station_path, root + "/STATION.DAT");
  EXPECT_EQ(found.settings.book_root, root + "/");
  EXPECT_EQ(found.message_file, root + "/MESSAGES.TXT");
  EXPECT_EQ(found.settings.wp_home, root);
  EXPECT_EQ(found.settings.texts.own_call, "K3ABC");
  EXPECT_EQ(found.settings.texts.text_c, "Springfield");
  EXPECT_EQ(found.settings.texts.text_v, "Weekly data");
  const std::string program = lone_program(dir.path);
  EXPECT_EQ(run_process(program, {"-", "-", "-", "-", "K3ABC"}, root, "/nonexistent").out,
            kNewLookup);

  // Nothing is left to repair; a new call is written, the texts kept.
  run = repair({});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find("rewrote"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("kept " + root + "/STATION.DAT"), std::string::npos) << run.out;
  run = repair({"--call", "w1aw"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("rewrote " + root + "/STATION.DAT"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("kept " + root + "/STATION.DAT"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("rewrote " + root + "/talven.CFG"), std::string::npos) << run.out;
  found = found_through(root + "/talven.CFG");
  EXPECT_EQ(found.settings.texts.own_call, "W1AW");
  EXPECT_EQ(found.settings.texts.text_c, "Springfield");

  // With no station file there, --repair needs the call to write one.
  fs::remove(root + "/STATION.DAT");
  run = repair({});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(root + "/STATION.DAT is not there, and init needs the own call to "
                                "write it; give --call CALL"),
            std::string::npos)
      << run.err;
}

// init points the user's default configuration at the installation when
// there is none, so the program started in any directory finds it; it
// keeps one that points elsewhere unless told, and leaves it alone with
// --no-default.
TEST(Init, PointsTheUsersDefaultAtTheInstallation) {
  TempDir dir;
  const std::string program = lone_program(dir.path);
  // The user's default: a link on POSIX systems, a copy on Windows, which
  // names the installation by its station file.
  const bool copy = talven::testing::host_is_windows();
  const talven::testing::UserDefault user_default =
      talven::testing::user_default_in(talven::testing::normal_path(dir.path + "/home"));
  const std::string& link = user_default.config;
  const std::vector<std::string>& env = user_default.env;
  const auto root = [&](const std::string& name) {
    return talven::testing::normal_path(dir.path + "/" + name);
  };
  const auto named = [&](const std::string& name) {
    return root(name) + (copy ? "/STATION.DAT" : "/talven.CFG");
  };
  const std::string made = copy ? " a copy of " : " a link to ";
  const auto init = [&](const std::string& name, std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"init", dir.path + "/" + name, "--call", "K3ABC",
                                     "--text-c", name};
    args.insert(args.end(), more.begin(), more.end());
    return run_book_tool(args, "/", env);
  };
  // The heading of a lookup from a directory that holds no installation.
  const auto heading = [&] {
    const RunResult run =
        run_process(program, {"-", "-", "-", "-", "K3ABC"}, dir.path, "/nonexistent", 10, env);
    return run.out.substr(0, run.out.find('\n'));
  };

  RunResult run = init("a");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("made " + link + made + root("a") + "/talven.CFG, so "
                         "talven started in any directory finds this installation\n"
                         "Look a call up with the installed program:  talven - - - - K3ABC\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(heading(), "Callbook lookup at K3ABC, a");

  run = init("b");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("kept " + link + ", which points at " + named("a") +
                         ": talven started elsewhere than in this installation "
                         "finds that one (--default makes it point here)\n"
                         "Look a call up with the installed program:  " +
                         (talven::testing::host_is_windows() ? "cd /d " : "cd ") + root("b") +
                         " && talven - - - - K3ABC\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(heading(), "Callbook lookup at K3ABC, a");

  run = init("b", {"--default"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("made " + link + made + root("b") + "/talven.CFG in place of " +
                         named("a")),
            std::string::npos)
      << run.out;
  EXPECT_EQ(heading(), "Callbook lookup at K3ABC, b");

  run = init("c", {"--no-default"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find(link), std::string::npos) << run.out;
  EXPECT_EQ(heading(), "Callbook lookup at K3ABC, b");

  // Without the variable that names it, there is no default place to make.
  run = run_book_tool({"init", dir.path + "/d", "--call", "K3ABC"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find(made), std::string::npos) << run.out;
}

// The steps init prints for its ROOT run as they are pasted into a shell,
// whatever ROOT holds; and without --text-c the heading does not end in
// ", ".
TEST(Init, PrintedStepsRunAsPastedAndTheHeadingReadsWhole) {
  if (talven::testing::host_is_windows()) {
    GTEST_SKIP() << "the steps are pasted into /bin/sh, which the Windows tests cannot start; "
                    "on Windows a path's backslashes stand unquoted (ShellWord)";
  }
  TempDir dir;
  const std::string program = lone_program(dir.path);
  const std::string root = dir.path + "/my 'calls' $HOME";
  const RunResult run = run_book_tool({"init", root, "--call", "K3ABC"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string lookup = "Look a call up with the installed program:  ";
  const size_t at = run.out.find(lookup);
  ASSERT_NE(at, std::string::npos) << run.out;
  const std::string command =
      run.out.substr(at + lookup.size(), run.out.find('\n', at) - at - lookup.size());
  EXPECT_EQ(command, "cd '" + dir.path + "/my '\\''calls'\\'' $HOME' && talven - - - - K3ABC");
  if (!talven::testing::shell_starts_built_programs()) {
    GTEST_SKIP() << "a shell cannot start the built programs of this cross build by their paths";
  }
  RunResult lookup_run = run_process("/bin/sh", {"-c", command}, "/", dir.path + "/bin");
  EXPECT_EQ(lookup_run.status, 0) << lookup_run.err;
  EXPECT_EQ(lookup_run.out, "Callbook lookup at K3ABC\n\nCall not found in the callbook.\n");
  EXPECT_NE(run.out.find("the heading reads \"Callbook lookup at K3ABC\": without --text-c, "
                         "\", $c\" was left out of it\n"),
            std::string::npos)
      << run.out;
  const std::string check = "Check the installation:  ";
  const size_t check_at = run.out.find(check);
  ASSERT_NE(check_at, std::string::npos) << run.out;
  const RunResult check_run = run_process(
      "/bin/sh",
      {"-c", "PATH=" + std::string(TALVEN_BUILD_DIR) + "/tools:$PATH; " +
                 run.out.substr(check_at + check.size(),
                                run.out.find('\n', check_at) - check_at - check.size())},
      "/", "/usr/bin:/bin");
  EXPECT_EQ(check_run.status, 0) << check_run.out << check_run.err;

  // A text of $c given later with --repair shows in the heading: the copy
  // init made without ", $c" gives way to the default message file.  A
  // message file edited since is kept.
  const std::string messages = root + "/MESSAGES.TXT";
  const std::string copy = read_file(messages);
  write_file(messages, copy + "\n");
  RunResult repair = run_book_tool({"init", root, "--repair", "--text-c", "Boston"});
  EXPECT_EQ(repair.status, 0) << repair.err;
  EXPECT_EQ(read_file(messages), copy + "\n");
  write_file(messages, copy);
  repair = run_book_tool({"init", root, "--repair", "--text-c", "Springfield"});
  EXPECT_EQ(repair.status, 0) << repair.err;
  EXPECT_NE(repair.out.find("rewrote " + messages + " for "), std::string::npos) << repair.out;
  EXPECT_EQ(read_file(messages), kSampleMessages);
  lookup_run = run_process("/bin/sh", {"-c", command}, "/", dir.path + "/bin");
  EXPECT_EQ(lookup_run.out.substr(0, lookup_run.out.find('\n')),
            "Callbook lookup at K3ABC, Springfield");
}

}  // namespace
}  // namespace talven::tools
