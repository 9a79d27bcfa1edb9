#include "platform/self_path.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/path.h"
#include "testing/installation.h"

namespace talven {
namespace {

// The search takes the system's separator between PATH's entries, skips
// empty ones, and joins the directory and the name with the system's
// directory separator unless the directory ends with one.
TEST(SearchPath, FirstDirectoryThatHoldsTheName) {
  testing::TempDir a;
  testing::TempDir b;
  testing::write_file(b.path + "/" + "X.CFG", "x");
  const std::string sep(1, testing::kDirSeparator);
  struct Case {
    const char* name;
    std::string path_list;
    std::string found;
  } cases[] = {
      {"second entry", testing::search_path({a.path, b.path}), b.path + sep + "X.CFG"},
      {"empty entries", testing::search_path({"", a.path, "", b.path + sep, ""}),
       b.path + sep + "X.CFG"},
      {"in none", testing::search_path({a.path, a.path + sep + "NONE"}), ""},
      {"a file named as a directory", b.path + sep + "X.CFG", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(find_on_search_path("X.CFG", c.path_list), c.found);
  }
  EXPECT_EQ(join_path("D", "N"), "D" + sep + "N");
  EXPECT_EQ(join_path("D" + sep, "N"), "D" + sep + "N");
  EXPECT_EQ(join_path("D/", "N"), "D/N");
  // Only Windows takes a backslash for a separator here.
  EXPECT_EQ(join_path("D\\", "N"), testing::host_is_windows() ? "D\\N" : "D\\/N");
}

// The system names the running program by its full path.
TEST(ProgramPath, IsTheRunningFile) {
  const std::string self = program_path(nullptr);
  EXPECT_TRUE(is_regular_file(self)) << self;
  EXPECT_NE(self.find("talven_tests"), std::string::npos) << self;
  EXPECT_EQ(current_directory().empty(), false);
}

}  // namespace
}  // namespace talven
