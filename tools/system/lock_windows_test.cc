// Locks between writers on Windows: one holder at a time, the same
// process asking again included, and free again when the holder lets go.
// The lock is a named semaphore, which every process that names the same
// file or directory shares; so a second take in this process shows what
// another process's take would find.
#include "system/lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <sys/stat.h>

#include <functional>
#include <string>

#include "system/real_system.h"
#include "testing/installation.h"

namespace talven::tools {
namespace {

TEST(Lock, OneHolderAtATime) {
  RealSystem system;
  testing::TempDir dir;
  const std::string file = dir.path + "\\.lock";
  std::string error;
  const struct {
    const char* what;
    std::function<Lock::Taken(Lock&)> take;
  } kinds[] = {
      {"directory", [&](Lock& l) { return l.lock_directory(system, dir.path, &error); }},
      {"file",
       [&](Lock& l) {
         return l.lock_open_file(
             system,
             Descriptor(system, _open(file.c_str(), _O_RDWR | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE)),
             file, &error);
       }},
      // The same directory by another spelling of its path.
      {"existing", [&](Lock& l) { return l.lock_existing(system, dir.path + "/.", &error); }},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.what);
    {
      Lock held;
      ASSERT_EQ(kind.take(held), Lock::Taken::kHeld) << error;
      EXPECT_TRUE(held.held());
      Lock other;
      EXPECT_EQ(kind.take(other), Lock::Taken::kBusy);
      EXPECT_FALSE(other.held());
    }
    Lock after;
    EXPECT_EQ(kind.take(after), Lock::Taken::kHeld) << error;
  }
  Lock none;
  EXPECT_EQ(none.lock_directory(system, dir.path + "\\none", &error), Lock::Taken::kFailed);
  EXPECT_EQ(error.rfind("cannot open the directory " + dir.path + "\\none: ", 0), 0u) << error;
  error = "as it was";
  EXPECT_EQ(none.lock_open_file(system, Descriptor(), dir.path + "\\none\\.lock", &error),
            Lock::Taken::kFailed);
  EXPECT_EQ(error, "as it was");
  EXPECT_FALSE(none.held());
}

}  // namespace
}  // namespace talven::tools
