// A descriptor is closed exactly once: by its last owner, or when another
// takes its place.
#include "io/descriptor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <utility>

#include "testing/installation.h"

namespace talven::tools {
namespace {

// A closed descriptor has no position.
bool is_open(int fd) { return lseek(fd, 0, SEEK_CUR) != -1; }

TEST(Descriptor, ClosesWithItsLastOwner) {
  testing::TempDir dir;
  testing::write_file(dir.path + "/F", "file");
  const int first = open_for_reading(dir.path + "/F");
  const int second = open_for_reading(dir.path + "/F");
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  {
    Descriptor owner(first);
    Descriptor moved(std::move(owner));
    EXPECT_FALSE(owner.is_open());
    EXPECT_EQ(moved.get(), first);
    Descriptor other(second);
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
