// Windows names end to end: a ROOT beyond ASCII given on the command line
// in UTF-16 (the seam's run_child hands every argument over so), laid out,
// imported into from a zip named with '\', checked, and looked up in by the
// program, which reads the configuration's paths in the ANSI code page
// (Windows-1252 here); a ROOT with a character that code page lacks is
// refused by name for the configuration, and still taken by the commands
// that write no configuration.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/test_site.h"
#include "system/real_system.h"
#include "testing/installation.h"

namespace talven::tools {
namespace {

namespace fs = std::filesystem;
using talven::testing::RunResult;
using talven::testing::TempDir;
using talven::testing::normal_path;
using talven::testing::read_file;
using talven::testing::run_process;

// The name `utf8` as std::filesystem takes it.
fs::path named(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

void put(const std::string& utf8, const std::string& bytes) {
  std::ofstream out(named(utf8), std::ios::binary);
  out << bytes;
}

ChildResult book_tool(System& system, std::vector<std::string> args) {
  args.insert(args.begin(), normal_path(TALVEN_BOOK_BINARY));
  return system.run_child(args);
}

TEST(WindowsNames, ARootBeyondAsciiWorksEndToEnd) {
  TempDir dir;
  RealSystem system;
  const std::string top = normal_path(dir.path);
  // "Bücher", in UTF-8 as the tool keeps it; in Windows-1252 as the
  // program reads it.
  const std::string root = top + "\\B\xc3\xbc" "cher";
  const std::string root_bytes = top + "\\B\xfc" "cher";
  ChildResult run = book_tool(system, {"init", root, "--call", "K3ABC", "--text-c",
                                       "K\xc3\xb6ln", "--no-default"});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(fs::is_directory(named(root + "\\CALLBK")));
  // No folder of a name made through another code page beside it.
  for (const auto& entry : fs::directory_iterator(named(top))) {
    EXPECT_EQ(entry.path().filename().u8string(), u8"B\u00fccher");
  }
  const std::string config = read_file(root_bytes + "\\talven.CFG");
  EXPECT_NE(config.find("\n" + root_bytes + "/STATION.DAT\n" + root_bytes + "/\n"),
            std::string::npos)
      << config;

  // The zip of the full dump, named after the last '\'.
  fs::create_directories(named(root + "\\cache"));
  put(root + "\\cache\\l_amat.zip", test_site::uls_zip(dir.path, 'W', 20));
  run = book_tool(system, {"import-uls", root + "\\cache\\l_amat.zip", root});
  ASSERT_EQ(run.status, 0) << run.output;
  run = book_tool(system, {"check", "--config", root + "\\talven.CFG"});
  EXPECT_EQ(run.status, 0) << run.output;
  run = book_tool(system, {"check", root});
  EXPECT_EQ(run.status, 0) << run.output;

  // The program, started in ROOT, reads the same paths back, and prints
  // the station's text in its code page.
  // (A copy of it, with no configuration beside it.)
  fs::create_directories(top + "\\program");
  const std::string program = talven::testing::copy_program(top + "\\program");
  const RunResult lookup = run_process(program, {"-", "-", "-", "-", "K3ABC"}, root_bytes,
                                       talven::testing::tool_search_path());
  EXPECT_EQ(lookup.status, 0) << lookup.err;
  EXPECT_EQ(lookup.out.substr(0, lookup.out.find('\n')), "Callbook lookup at K3ABC, K\xf6ln");
}

TEST(WindowsNames, ACharacterTheCodePageLacksIsRefusedForTheConfiguration) {
  TempDir dir;
  RealSystem system;
  const std::string top = normal_path(dir.path);
  const std::string root = top + "\\\xc5\x81\xc3\xb3" "d\xc5\xba";  // Łódź
  ChildResult run = book_tool(system, {"init", root, "--call", "K3ABC", "--no-default"});
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("ROOT \"" + root + "\" holds \"\xc5\x81\", which the ANSI code page "
                            "of this system (1252) lacks"),
            std::string::npos)
      << run.output;
  EXPECT_FALSE(fs::exists(named(root)));
  run = book_tool(system, {"init", top + "\\calls", "--call", "K3ABC", "--text-v",
                           "\xc5\x81\xc3\xb3" "d\xc5\xba", "--no-default"});
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("the text of $V"), std::string::npos) << run.output;

  // Books and WP files are written and checked there all the same.
  fs::create_directory(named(root));
  put(top + "\\us.txt", "K3ABC,SMITH,,JOHN\n");
  put(top + "\\none.txt", "");
  const std::string none = top + "\\none.txt";
  run = book_tool(system, {"build", root, "--us", top + "\\us.txt", "--uk", none, "--italy", none,
                           "--canada", none});
  ASSERT_EQ(run.status, 0) << run.output;
  run = book_tool(system, {"wp", root, "--from", none});
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(fs::is_regular_file(named(root + "\\CALLBK\\CALLBKC.DAT")));
  run = book_tool(system, {"check", root});
  EXPECT_EQ(run.status, 0) << run.output;
}

}  // namespace
}  // namespace talven::tools
