// A descriptor is closed exactly once: by its last owner, or when another
// takes its place.
#include "system/descriptor.h"

#include <gtest/gtest.h>

#include <utility>

#include "system/real_system.h"
#include "testing/installation.h"

namespace talven::tools {
namespace {

TEST(Descriptor, ClosesWithItsLastOwner) {
  RealSystem system;
  // A closed descriptor describes nothing.
  const auto is_open = [&](int fd) {
    FileStatus st;
    return system.status_of(fd, &st);
  };
  testing::TempDir dir;
  testing::write_file(dir.path + "/F", "file");
  Descriptor opened_first = system.open_to_read(dir.path + "/F", Follow::kYes);
  Descriptor opened_second = system.open_to_read(dir.path + "/F", Follow::kYes);
  const int first = opened_first.release();
  const int second = opened_second.release();
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  {
    Descriptor owner(system, first);
    Descriptor moved(std::move(owner));
    EXPECT_FALSE(owner.is_open());
    EXPECT_EQ(moved.get(), first);
    Descriptor other(system, second);
    other = std::move(moved);  // `second` goes, `first` stays
    EXPECT_FALSE(is_open(second));
    EXPECT_TRUE(is_open(first));
    EXPECT_EQ(other.get(), first);
  }
  EXPECT_FALSE(is_open(first));
  Descriptor none;
  EXPECT_EQ(none.get(), -1);
  none.reset();
  EXPECT_FALSE(none.is_open());
}

}  // namespace
}  // namespace talven::tools
