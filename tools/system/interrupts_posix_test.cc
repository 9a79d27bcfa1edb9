// An interrupt removes the tracked temporaries, files and the directories
// they were in, and ends the process as the signal would; what is not
// tracked, or no longer, stays.
#include "system/interrupts.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "testing/installation.h"

namespace talven::tools {
namespace {

TEST(Interrupts, ASignalRemovesWhatIsTrackedAndEndsTheProcess) {
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    testing::TempDir dir;
    const std::string set = dir.path + "/.SET.tmp";
    const std::string in_set = set + "/A";
    const std::string single = dir.path + "/.ONE.tmp";
    const std::string untracked = dir.path + "/.TWO.tmp";
    const std::string switched = dir.path + "/THREE";
    testing::write_file(in_set, "a");
    for (const std::string& file : {single, untracked, switched}) testing::write_file(file, "x");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      install_interrupt_handlers();
      track_temporary(set, Temporary::kDirectory);
      track_temporary(in_set, Temporary::kFile);
      track_temporary(single, Temporary::kFile);
      track_temporary(switched, Temporary::kFile);
      untrack_temporary(switched);
      raise(signal_number);
      _exit(0);  // not reached: the signal ends the process
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal_number);
    for (const std::string& gone : {set, in_set, single}) {
      EXPECT_FALSE(std::filesystem::exists(gone)) << gone;
    }
    for (const std::string& kept : {untracked, switched}) {
      EXPECT_TRUE(std::filesystem::exists(kept)) << kept;
    }
  }
}

}  // namespace
}  // namespace talven::tools
