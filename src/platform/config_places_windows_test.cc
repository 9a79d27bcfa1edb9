#include "platform/config_places.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace talven {
namespace {

// The environment of one case; a reader passed as a plain function sees it
// through this pointer.
const std::map<std::string, std::string>* environment_of_case = nullptr;

const char* case_environment(const char* name) {
  const auto found = environment_of_case->find(name);
  return found == environment_of_case->end() ? nullptr : found->second.c_str();
}

TEST(DefaultConfigDirs, UserInAppDataSystemInProgramData) {
  struct Case {
    std::map<std::string, std::string> env;
    const char* user;
    const char* system;
  } cases[] = {
      {{{"APPDATA", "C:\\Users\\u\\AppData\\Roaming"}, {"ProgramData", "C:\\ProgramData"}},
       "C:\\Users\\u\\AppData\\Roaming\\talven", "C:\\ProgramData\\talven"},
      {{{"APPDATA", "D:\\"}, {"ProgramData", "C:/ProgramData/"}}, "D:\\talven",
       "C:/ProgramData/talven"},
      {{{"APPDATA", "Roaming"}, {"ProgramData", ""}}, "", ""},
      {{{"APPDATA", "C:rel"}}, "", ""},
      {{}, "", ""},
  };
  for (const Case& c : cases) {
    environment_of_case = &c.env;
    const DefaultConfigDirs dirs = default_config_dirs(case_environment);
    EXPECT_EQ(dirs.user, c.user);
    EXPECT_EQ(dirs.system, c.system);
  }
  environment_of_case = nullptr;
}

}  // namespace
}  // namespace talven
