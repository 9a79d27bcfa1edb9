// init on Windows speaks Windows: next steps that cmd takes as pasted, its
// help naming %APPDATA% and %ProgramData%, and a junction (mklink /J) for
// a ROOT too long for the configuration.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/installation.h"

namespace talven::tools {
namespace {

namespace fs = std::filesystem;
using talven::testing::RunResult;
using talven::testing::TempDir;
using talven::testing::normal_path;
using talven::testing::run_book_tool;
using talven::testing::run_process;
using talven::testing::write_file;

// The command after `label` in `out`, to the end of its line.
std::string step(const std::string& out, const std::string& label) {
  const size_t at = out.find(label);
  if (at == std::string::npos) return std::string();
  const size_t from = at + label.size();
  return out.substr(from, out.find('\n', from) - from);
}

TEST(Init, OnWindowsTheNextStepsRunInCmdAsPasted) {
  TempDir dir;
  const std::string root = normal_path(dir.path) + "\\Ham Radio\\My Call Book";
  const RunResult run = run_book_tool({"init", root, "--call", "K3ABC", "--no-default"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string lookup = step(run.out, "Look a call up with the installed program:  ");
  EXPECT_EQ(lookup, "cd /d \"" + root + "\" && talven - - - - K3ABC");
  EXPECT_EQ(step(run.out, "Bring it up to date now:  "), "talven-book update \"" + root + "\"");
  EXPECT_EQ(step(run.out, "Update it every day:  "), "talven-book schedule \"" + root + "\"");
  // cmd runs the line as it stands, from another drive's directory, with
  // the program found along PATH (a copy with no configuration beside it).
  const std::string bin = normal_path(dir.path) + "\\bin";
  fs::create_directories(bin);
  talven::testing::link_or_copy_program(bin + "\\talven.exe");
  write_file(dir.path + "\\pasted.cmd", "@" + lookup + "\r\n");
  const RunResult pasted = run_process("C:\\windows\\system32\\cmd.exe",
                                       {"/c", normal_path(dir.path) + "\\pasted.cmd"}, "Z:\\",
                                       bin + ";C:\\windows\\system32", 60);
  EXPECT_EQ(pasted.status, 0) << pasted.out << pasted.err;
  EXPECT_EQ(pasted.out, "Callbook lookup at K3ABC\n\nCall not found in the callbook.\n");
}

TEST(Init, OnWindowsTheHelpAndHintsNameWindowsPlaces) {
  const RunResult help = run_book_tool({"init", "--help"});
  ASSERT_EQ(help.status, 0);
  for (const char* place : {"%APPDATA%\\talven\\talven.CFG", "%ProgramData%\\talven",
                            "quoted for cmd and PowerShell"}) {
    EXPECT_NE(help.out.find(place), std::string::npos) << place << "\n" << help.out;
  }
  for (const char* linux_place : {"~/.config", "/etc/talven", "XDG_CONFIG_HOME"}) {
    EXPECT_EQ(help.out.find(linux_place), std::string::npos) << linux_place;
  }
  TempDir dir;
  const std::string root = normal_path(dir.path) + "\\" + std::string(80, 'x');
  const RunResult refused = run_book_tool({"init", root, "--call", "K3ABC"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("a junction to this one (mklink /J C:\\CALLS " + root +
                             ", then talven-book init C:\\CALLS ...)"),
            std::string::npos)
      << refused.err;
}

}  // namespace
}  // namespace talven::tools
