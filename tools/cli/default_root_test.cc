// status and check without ROOT: the installation the default
// configuration names, as the program started anywhere reads it.
#include "cli/default_root.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/config_places.h"
#include "platform/path.h"
#include "system/real_system.h"
#include "testing/installation.h"

namespace talven::tools {
namespace {

using talven::testing::RunResult;
using talven::testing::run_book_tool;

// The user's default made by init, taken by status and check alone, which
// say which installation they took; with no default anywhere, they ask
// for ROOT.
TEST(DefaultRoot, StatusAndCheckTakeTheDefaultInstallation) {
  testing::TempDir dir;
  const std::string home = testing::normal_path(dir.path + "/home");
  const testing::UserDefault user = testing::user_default_in(home);
  // The system's default, where the machine has one, is taken when the
  // user has none.
  const std::string system_dir =
      default_config_dirs([](const char*) -> const char* { return nullptr; }).system;
  if (system_dir.empty() || !is_regular_file(testing::in_dir(system_dir, "talven.CFG"))) {
    for (const char* command : {"status", "check"}) {
      const RunResult none = run_book_tool({command}, "/", user.env);
      EXPECT_EQ(none.status, 2) << command;
      EXPECT_NE(none.err.find("no ROOT given, and no default configuration is there (neither " +
                              user.config),
                std::string::npos)
          << none.err;
    }
  }

  const std::string root = testing::normal_path(dir.path + "/calls");
  ASSERT_EQ(run_book_tool({"init", root, "--call", "K3ABC"}, "/", user.env).status, 0);
  const std::string config = testing::in_dir(root, "talven.CFG");
  const RunResult status = run_book_tool({"status"}, "/", user.env);
  EXPECT_EQ(status.status, 1) << status.err;  // no update recorded yet
  EXPECT_EQ(status.out.rfind("Status of the installation " + root +
                                 ", which the user's default configuration " + user.config +
                                 " names\nUS callbook\n",
                             0),
            0u)
      << status.out;
  EXPECT_NE(status.out.find("none recorded (talven-book update " + root + " makes one)"),
            std::string::npos)
      << status.out;

  const RunResult check = run_book_tool({"check"}, "/", user.env);
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ(check.out.rfind("checking " + user.config +
                                ", the user's default configuration, which names " + root + "\n",
                            0),
            0u)
      << check.out;
  // As check --config with that file.
  const RunResult by_file = run_book_tool({"check", "--config", user.config}, "/", user.env);
  EXPECT_EQ(check.out.substr(check.out.find('\n') + 1), by_file.out);
}

// The user's default wins over the system's; without it, the system's is
// taken; a default that names no book root names no installation.
TEST(DefaultRoot, TheUsersDefaultElseTheSystems) {
  RealSystem system;
  testing::TempDir dir;
  const std::string user = testing::normal_path(dir.path + "/user");
  const std::string machine = testing::normal_path(dir.path + "/system");
  const std::string calls = testing::normal_path(dir.path + "/calls");
  const auto config_of = [](const std::string& root) {
    return root + "/STATION.DAT\n" + root + "/\n" + root + "/MESSAGES.TXT\n";
  };
  testing::write_file(testing::in_dir(machine, "talven.CFG"), config_of(calls));
  DefaultInstallation found = default_installation(system, {user, machine});
  EXPECT_EQ(found.config, testing::in_dir(machine, "talven.CFG"));
  EXPECT_FALSE(found.user);
  EXPECT_EQ(found.root, calls);

  testing::write_file(testing::in_dir(user, "talven.CFG"), config_of(calls + "-mine"));
  found = default_installation(system, {user, machine});
  EXPECT_TRUE(found.user);
  EXPECT_EQ(found.root, calls + "-mine");

  testing::write_file(testing::in_dir(user, "talven.CFG"), "# nothing\n");
  found = default_installation(system, {user, machine});
  EXPECT_TRUE(found.user);
  EXPECT_EQ(found.root, "");
  EXPECT_NE(found.error.find("names no book root"), std::string::npos) << found.error;

  found = default_installation(system, {"", ""});
  EXPECT_EQ(found.config, "");
  EXPECT_EQ(found.error, "the environment names no default configuration");
}

}  // namespace
}  // namespace talven::tools
