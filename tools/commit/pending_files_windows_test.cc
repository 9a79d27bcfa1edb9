// The tests of PendingFiles that need what only POSIX systems have, here
// with the reason each cannot hold on Windows.
#include <gtest/gtest.h>

namespace talven::tools {
namespace {

TEST(PendingFiles, AKillAtAnyStepLeavesOneGenerationAndTheNextWriteCleansUp) {
  GTEST_SKIP() << "it kills a forked copy of the test at each step, and Windows has no fork; "
                  "SafeUpdate.AKilledBuildLeavesAWholeInstallation kills talven-book.exe at "
                  "each step instead";
}

TEST(PendingFiles, ModeGroupAndLinksAreKept) {
  GTEST_SKIP() << "Windows files take the access list of their directory, so there are no "
                  "modes or groups to keep, and symbolic links need a privilege";
}

TEST(PendingFiles, InterruptsAndWriteFailuresRemoveThePendingFiles) {
  GTEST_SKIP() << "it interrupts a forked copy of the test with SIGTERM and limits the file "
                  "size with setrlimit, and Windows has neither fork, signals nor that limit";
}

}  // namespace
}  // namespace talven::tools
