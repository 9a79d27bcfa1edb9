// The user's default configuration where the environment names no place.
#include "setup/default_config.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/installation.h"
#include "system/real_system.h"

namespace talven::tools {
namespace {

using State = DefaultConfig::State;

TEST(DefaultConfig, NoDefaultPlaceIsLeftAlone) {
  RealSystem system;
  talven::testing::TempDir dir;
  const DefaultConfig result = point_default_config(system, "", dir.path + "/talven.CFG",
                                                    DefaultWish::kReplace);
  EXPECT_EQ(result.state, State::kLeft);
  EXPECT_EQ(result.path, "");
}

}  // namespace
}  // namespace talven::tools
