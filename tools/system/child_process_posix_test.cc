// Programs started and waited for: their status and all of their output,
// or why they could not start.
#include "system/real_system.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace talven::tools
