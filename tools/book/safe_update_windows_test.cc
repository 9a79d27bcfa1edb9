// A full disk while an installation is updated, on Windows.
#include <gtest/gtest.h>

namespace talven::tools {
namespace {

TEST(SafeUpdate, AFullDiskLeavesTheInstallationAsItWas) {
  GTEST_SKIP() << "it mounts a small tmpfs to fill, which Windows cannot";
}

}  // namespace
}  // namespace talven::tools
