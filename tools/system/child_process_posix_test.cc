// Programs started and waited for: their status and all of their output,
// or why they could not start; fed an input, with standard error apart;
// and found along PATH as the system finds them.
#include "system/real_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "testing/installation.h"

namespace talven::tools {
namespace {

TEST(RunChild, StatusAndBothOutputsInOrder) {
  RealSystem system;
  ChildResult r = system.run_child({"/bin/sh", "-c", "echo out; echo err >&2; read x; exit 3"});
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.output, "out\nerr\n");
  r = system.run_child({"sh", "-c", "kill -9 $$"});  // found along PATH
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.status, -1);
  r = system.run_child({"/nonexistent/systemctl", "--user"});
  EXPECT_FALSE(r.started);
  EXPECT_NE(r.output.find("cannot start /nonexistent/systemctl"), std::string::npos) << r.output;
}

TEST(RunChild, FedItsInputWithStandardErrorApart) {
  RealSystem system;
  // More than a pipe holds, so a child that reads it all while this
  // process waits for its output cannot block either.
  const std::string input = std::string(300000, 'x') + "\nend\n";
  ChildResult r = system.run_child_fed({"/bin/sh", "-c", "wc -c; echo err >&2; exit 4"}, input);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.output, "300005\n");
  EXPECT_EQ(r.errors, "err\n");
  // One that reads none of it, and one fed nothing.
  r = system.run_child_fed({"/bin/sh", "-c", "echo done"}, input);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "done\n");
  r = system.run_child_fed({"/bin/sh", "-c", "cat; echo . >&2"}, "");
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.errors, ".\n");
  r = system.run_child_fed({"/nonexistent/crontab", "-l"}, "");
  EXPECT_FALSE(r.started);
  EXPECT_NE(r.output.find("cannot start /nonexistent/crontab"), std::string::npos) << r.output;
}

TEST(FindProgram, TheFirstExecutableFileAlongPath) {
  RealSystem system;
  namespace fs = std::filesystem;
  testing::TempDir dir;
  for (const char* sub : {"/a", "/b", "/c", "/c/crontab"}) fs::create_directories(dir.path + sub);
  // Along PATH a, c, b: a file that is not executable, a directory of that
  // name, and the program.
  testing::write_file(dir.path + "/a/crontab", "#!/bin/sh\n");
  testing::write_file(dir.path + "/b/crontab", "#!/bin/sh\n");
  fs::permissions(dir.path + "/b/crontab", fs::perms(0755));
  const char* before = std::getenv("PATH");
  const std::string saved = before != nullptr ? before : "";
  const std::string path = dir.path + "/a:" + dir.path + "/c:" + dir.path + "/b";
  testing::set_environment("PATH", path.c_str());
  EXPECT_EQ(system.find_program("crontab"), dir.path + "/b/crontab");
  EXPECT_EQ(system.find_program("systemctl-of-nobody"), "");
  EXPECT_EQ(system.find_program(dir.path + "/b/crontab"), dir.path + "/b/crontab");
  EXPECT_EQ(system.find_program(dir.path + "/a/crontab"), "");
  testing::set_environment("PATH", dir.path.c_str());
  EXPECT_EQ(system.find_program("crontab"), "");
  testing::set_environment("PATH", before != nullptr ? saved.c_str() : nullptr);
}

}  // namespace
}  // namespace talven::tools
