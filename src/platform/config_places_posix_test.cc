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

TEST(DefaultConfigDirs, UserFromXdgConfigHomeOrHomeSystemInEtc) {
  struct Case {
    std::map<std::string, std::string> env;
    const char* user;
  } cases[] = {
      {{{"XDG_CONFIG_HOME", "/x/conf"}, {"HOME", "/home/u"}}, "/x/conf/talven"},
      {{{"XDG_CONFIG_HOME", "/x/conf/"}}, "/x/conf/talven"},
      {{{"XDG_CONFIG_HOME", "/"}}, "/talven"},
      {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.config/talven"},
      {{{"XDG_CONFIG_HOME", "conf"}, {"HOME", "/home/u/"}}, "/home/u/.config/talven"},
      {{{"HOME", "/home/u"}}, "/home/u/.config/talven"},
      {{{"HOME", "home/u"}}, ""},
      {{{"HOME", ""}}, ""},
      {{}, ""},
  };
  for (const Case& c : cases) {
    environment_of_case = &c.env;
    const DefaultConfigDirs dirs = default_config_dirs(case_environment);
    EXPECT_EQ(dirs.user, c.user);
    EXPECT_EQ(dirs.system, "/etc/talven");
  }
  environment_of_case = nullptr;
}

}  // namespace
}  // namespace talven
