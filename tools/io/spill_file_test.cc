// The spill file: what is appended reads back at its offsets, and the
// file leaves no name behind in its directory.
#include "io/spill_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "testing/installation.h"
#include "system/real_system.h"

namespace talven::tools {
namespace {

// (On Windows the hidden name goes when the file is closed, or at once
// where the file system deletes as POSIX systems do.)
TEST(SpillFile, ReadsBackWhatWasAppendedAndLeavesNoName) {
  RealSystem system;
  testing::TempDir dir;
  auto owned = std::make_unique<SpillFile>();
  SpillFile& spill = *owned;
  std::string error;
  ASSERT_TRUE(spill.open(system, dir.path, &error)) << error;
  std::string written;
  for (int i = 0; i < 1000; ++i) {
    const std::string piece = "piece " + std::to_string(i) + std::string(i % 13, '.');
    ASSERT_TRUE(spill.append(piece.data(), piece.size(), &error)) << error;
    written += piece;
  }
  for (const auto& [name, bytes] : testing::snapshot_files(dir.path)) {
    EXPECT_TRUE(testing::host_is_windows()) << name;
    EXPECT_NE(name.find(".talven-book-spill-"), std::string::npos) << name;
  }
  const struct {
    uint64_t offset;
    size_t count;
    bool ok;
  } reads[] = {{0, 7, true}, {written.size() - 5, 5, true}, {1234, 3000, true},
               {written.size() - 5, 6, false}, {written.size() + 1, 1, false}};
  for (const auto& read : reads) {
    SCOPED_TRACE(read.offset);
    std::string back(read.count, '\0');
    ASSERT_EQ(spill.read_at(read.offset, back.data(), back.size()), read.ok);
    if (read.ok) {
      EXPECT_EQ(back, written.substr(read.offset, read.count));
    }
  }
  owned.reset();
  EXPECT_TRUE(testing::snapshot_files(dir.path).empty());
  SpillFile missing;
  EXPECT_FALSE(missing.open(system, dir.path + "/none", &error));
  EXPECT_NE(error.find("cannot make a temporary file in " + dir.path + "/none"),
            std::string::npos) << error;
  // An installation's directory that is not there yet: the default one.
  ASSERT_TRUE(missing.open_where_possible(system, dir.path + "/none", &error)) << error;
  ASSERT_TRUE(missing.append("x", 1, &error)) << error;
  char back = 0;
  EXPECT_TRUE(missing.read_at(0, &back, 1));
  EXPECT_EQ(back, 'x');
}

}  // namespace
}  // namespace talven::tools
