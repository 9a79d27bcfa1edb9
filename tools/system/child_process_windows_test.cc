// Programs started and waited for on Windows: their status and all of
// their output, or why they could not start; fed an input, with standard
// error apart; and found as the system finds them.
#include "system/real_system.h"

#include <gtest/gtest.h>

namespace talven::tools {
namespace {

TEST(RunChild, StatusAndBothOutputsInOrder) {
  RealSystem system;
  // Found in the system's directories; cmd ends its lines with CR LF.
  ChildResult r = system.run_child({"cmd", "/c", "echo out& echo err>&2& exit 3"});
  EXPECT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.output, "out\r\nerr\r\n");
  r = system.run_child({"C:\\nonexistent\\systemctl.exe", "--user"});
  EXPECT_FALSE(r.started);
  EXPECT_NE(r.output.find("cannot start C:\\nonexistent\\systemctl.exe"), std::string::npos)
      << r.output;
}

TEST(RunChild, FedItsInputWithStandardErrorApart) {
  RealSystem system;
  // set /p reads a line of the input.
  const ChildResult r = system.run_child_fed(
      {"cmd", "/v:on", "/c", "set /p line=& echo got !line!& echo err>&2& exit 4"}, "hello\r\n");
  EXPECT_TRUE(r.started) << r.output;
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.output, "got hello\r\n");
  EXPECT_EQ(r.errors, "err\r\n");
}

TEST(FindProgram, AsTheSystemLooksItUp) {
  RealSystem system;
  EXPECT_NE(system.find_program("cmd"), "");
  EXPECT_EQ(system.find_program("crontab-of-nobody"), "");
}

}  // namespace
}  // namespace talven::tools
