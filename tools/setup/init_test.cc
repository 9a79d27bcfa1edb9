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
       {{"/STATION.DAT", "W1AW\n"}, {"/DXBOOKS/uk.cbk", "G3AAA,BROWN\n"}},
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
      {"a book directory in other case, which new books would hide",
       {{"/dxbooks/uk.cbk", "G3AAA,BROWN\n"}},
       1,
       {},
       {},
       "/dxbooks is named in other case than DXBOOKS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string root = dir.path + "/calls";
    for (const auto& [file, contents] : c.before) write_file(root + file, contents);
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
      EXPECT_EQ(files[root + file], contents) << file;
      files.erase(root + file);
    }
    EXPECT_EQ(files.size(), c.written.size());
    if (c.status != 0) continue;

    // The configuration names the files by absolute paths, and the
    // program's readers find the station's values through it.
    const std::string config = read_file(root + "/talven.CFG");
    EXPECT_EQ(config.substr(config.find("\n/")),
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
    EXPECT_NE(run.out.find("cd " + root + " && talven - - - - K3ABC\n"), std::string::npos);
  }
}

TEST(Init, RefusesWhatTheProgramCouldNotRead) {
  TempDir dir;
  // /STATION.DAT after ROOT takes 12 of the 80 characters of value 1.
  ASSERT_LT(dir.path.size(), 67u) << "the temporary directory is too long";
  std::string long_root = dir.path + "/";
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
      {dir.path + "/a\\b", {"--call", "K3ABC"}, 1, "holds '\\'"},
      {dir.path + "/r", {"--call", "K3ABC/P"}, 1, "not made of letters and digits"},
      {dir.path + "/r", {"--call", "K3ABC", "--text-c", "a#b"}, 1, "holds ';' or '#'"},
      {dir.path + "/r", {"--call", "K3ABC", "--text-v", std::string(81, 'v')}, 1,
       "has 81 characters; the station's texts hold at most 80"},
      {dir.path + "/r", {"--call", "K3ABC", "--messages", dir.path + "/none"}, 1,
       "the message file " + dir.path + "/none cannot be read"},
      {dir.path + "/r", {}, 2, "no --call CALL given"},
  };
  for (const Case& c : cases) {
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
  fs::copy_file(TALVEN_BINARY, dir.path + "/bin/talven");
  const RunResult run = run_process(dir.path + "/bin/talven",
                                    {"-", "-", "-", "-", "K3ABC"}, root, "/nonexistent");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kNewLookup);
}

TEST(Init, TheInstalledToolAndProgramWorkTogether) {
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

}  // namespace
}  // namespace talven::tools
