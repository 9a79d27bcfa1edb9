// Locks between writers: one holder at a time, across processes, and free
// again when the holder lets go.
#include "system/lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "testing/installation.h"
#include "system/real_system.h"

namespace talven::tools {
namespace {

// How `lock` ends in a child process while this one holds `held` or not.
Lock::Taken in_other_process(const std::function<Lock::Taken(Lock&)>& lock) {
  // The child inherits the parent's descriptors, but `lock` opens the file anew, and flock tells
  // opens apart, so it meets the parent's lock as a stranger would.
  const pid_t child = fork();
  if (child == 0) {
    Lock other;
    // The result travels as the exit status (kHeld 0, kBusy 1, kFailed 2); a lock the child got
    // ends with the process.
    _exit(static_cast<int>(lock(other)));
  }
  int status = 0;
  waitpid(child, &status, 0);
  return static_cast<Lock::Taken>(WEXITSTATUS(status));
}

TEST(Lock, OneHolderAtATime) {
  RealSystem system;
  testing::TempDir dir;
  const std::string file = dir.path + "/.lock";
  std::string error;
  const struct {
    const char* what;
    std::function<Lock::Taken(Lock&)> take;
  } kinds[] = {
      {"directory", [&](Lock& l) { return l.lock_directory(system, dir.path, &error); }},
      {"file",
       [&](Lock& l) {
         return l.lock_open_file(system, Descriptor(system, open(file.c_str(), O_RDONLY | O_CREAT, 0644)), file,
                                 &error);
       }},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.what);
    {
      Lock held;
      ASSERT_EQ(kind.take(held), Lock::Taken::kHeld) << error;
      EXPECT_TRUE(held.held());
      EXPECT_EQ(in_other_process(kind.take), Lock::Taken::kBusy);
    }
    // `held` went out of scope above, so its destructor has let go and the child can lock.
    EXPECT_EQ(in_other_process(kind.take), Lock::Taken::kHeld);
  }
  Lock none;
  EXPECT_EQ(none.lock_directory(system, dir.path + "/none", &error), Lock::Taken::kFailed);
  // Only the start is compared, since the reason after it is the system's text.
  EXPECT_EQ(error.rfind("cannot open the directory " + dir.path + "/none: ", 0), 0u) << error;
  // A marker that shows a closed descriptor leaves the opener's message alone.
  error = "as it was";
  EXPECT_EQ(none.lock_open_file(system, Descriptor(), dir.path + "/none/.lock", &error),
            Lock::Taken::kFailed);
  EXPECT_EQ(error, "as it was");
  EXPECT_FALSE(none.held());
}

}  // namespace
}  // namespace talven::tools
