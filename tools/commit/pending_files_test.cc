#include "commit/pending_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commit/pending_files_test.h"
#include "platform/file.h"
#include "testing/installation.h"
#include "system/real_system.h"

namespace talven::tools {
namespace {

using namespace pending_files_test;
using talven::testing::read_file;
using talven::testing::TempDir;
using talven::testing::write_file;

TEST(PendingFiles, ASetIsExchangedWholeAndItsPreviousGenerationKept) {
  TempDir dir;
  ASSERT_TRUE(write_version(dir.path, "1"));
  write_file(dir.path + "/SET/NOTE", "the user's own file");
  // A reader that opened the set's directory before the switch (as the
  // program opens it) reads the old set through it, whatever it opens
  // after.
  {
    const DirHandle reader = open_directory_of(dir.path + "/SET/B");
    ASSERT_TRUE(reader.is_open());
    ASSERT_TRUE(write_version(dir.path, "2"));
    const FileHandle b = open_read_only_in(reader, dir.path + "/SET/B");
    ASSERT_TRUE(b.is_open());
    char old[8] = {};
    EXPECT_EQ(read_at(b, 0, old, sizeof old), 3);
    EXPECT_STREQ(old, "B-1");
  }
  EXPECT_EQ(read_file(dir.path + "/SET/B"), "B-2");
  EXPECT_EQ(read_file(dir.path + "/SET/NOTE"), "the user's own file");
  EXPECT_EQ(read_file(dir.path + "/.SET.previous/B"), "B-1");
  EXPECT_EQ(read_file(dir.path + "/DX/ONE"), "ONE-2");
  // The next switch keeps only the generation before it.
  ASSERT_TRUE(write_version(dir.path, "3"));
  EXPECT_EQ(read_file(dir.path + "/.SET.previous/A"), "A-2");
  EXPECT_TRUE(temporaries(dir.path).empty());
}

// Where directories cannot be exchanged, a set is renamed away and the new
// one renamed in, and the commit says that a lookup in between could have
// found no files; the result is the same.
TEST(PendingFiles, WithoutAnExchangeASetIsSwitchedByTwoRenames) {
  RealSystem system;
  TempDir dir;
  ASSERT_TRUE(write_version(dir.path, "1"));
  PendingFiles pending(system, {.no_exchange = true});
  std::string error;
  PendingFile* a = pending.open_in_set(dir.path + "/SET", "A", &error);
  ASSERT_NE(a, nullptr) << error;
  PendingFiles::write(*a, "A-2");
  std::vector<std::string> errors;
  ASSERT_TRUE(pending.commit(errors));
  EXPECT_EQ(read_file(dir.path + "/SET/A"), "A-2");
  EXPECT_EQ(read_file(dir.path + "/SET/B"), "B-1");  // the set's other file stays
  ASSERT_EQ(pending.notes().size(), 1u);
  EXPECT_NE(pending.notes()[0].find("could have found no files"), std::string::npos);
  EXPECT_TRUE(temporaries(dir.path).empty());
}

// Every file operation of a write, failing, leaves what a reader sees as
// it was and nothing of the write behind, and the last message says so.
TEST(PendingFiles, AFailureAtAnyStepPutsEverythingBack) {
  TempDir dir;
  ASSERT_TRUE(write_version(dir.path, "1"));
  const auto before = visible(dir.path);
  int64_t step = 1;
  for (;; ++step) {
    SCOPED_TRACE(step);
    std::vector<std::string> errors;
    if (write_version(dir.path, "2", {.fail_at = step}, &errors)) break;
    EXPECT_EQ(visible(dir.path), before);
    EXPECT_TRUE(temporaries(dir.path).empty());
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.back().find("as it was"), std::string::npos) << errors.back();
  }
  EXPECT_GT(step, 10);  // the write has that many steps to fail at
  EXPECT_EQ(read_file(dir.path + "/SET/A"), "A-2");
}

}  // namespace
}  // namespace talven::tools
