// The handlers' work: the tracked temporaries are removed, files and the
// directories they were in; what is not tracked, or no longer, stays.
// (How a signal or a console event reaches the handlers is in
// interrupts_posix_test.cc and interrupts_windows_test.cc.)
#include "system/interrupts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/installation.h"

namespace talven::tools {
namespace {

TEST(Interrupts, TheHandlersRemoveWhatIsTracked) {
  testing::TempDir dir;
  const std::string set = dir.path + "/.SET.tmp";
  const std::string in_set = set + "/A";
  const std::string single = dir.path + "/.ONE.tmp";
  const std::string untracked = dir.path + "/.TWO.tmp";
  const std::string switched = dir.path + "/THREE";
  testing::write_file(in_set, "a");
  for (const std::string& file : {single, untracked, switched}) testing::write_file(file, "x");
  track_temporary(set, Temporary::kDirectory);
  track_temporary(in_set, Temporary::kFile);
  track_temporary(single, Temporary::kFile);
  track_temporary(switched, Temporary::kFile);
  untrack_temporary(switched);
  remove_tracked_temporaries();
  for (const std::string& gone : {set, in_set, single}) {
    EXPECT_FALSE(std::filesystem::exists(gone)) << gone;
    untrack_temporary(gone);
  }
  for (const std::string& kept : {untracked, switched}) {
    EXPECT_TRUE(std::filesystem::exists(kept)) << kept;
  }
}

}  // namespace
}  // namespace talven::tools
