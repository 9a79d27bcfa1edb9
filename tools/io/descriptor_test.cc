// A descriptor is closed exactly once: by its last owner, or when another
// takes its place.
#include "io/descriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <utility>

namespace talven::tools {
namespace {

bool is_open(int fd) { return fcntl(fd, F_GETFD) != -1; }

TEST(Descriptor, ClosesWithItsLastOwner) {
  const int first = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int second = open("/dev/null", O_RDONLY | O_CLOEXEC);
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
