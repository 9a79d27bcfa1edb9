// The skipped lines an import lists: the first hundred by FILE:LINE, then
// how many more there were.
#include "io/progress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace talven::tools {
namespace {

TEST(ListedLines, TheFirstHundredAreListedAndTheRestCounted) {
  const struct {
    int64_t lines;
    std::string tail;  // the last line printed
  } cases[] = {
      {0, ""},
      {1, "refused: list.txt:2: why 1\n"},
      {100, "refused: list.txt:101: why 100\n"},
      {1234, "refused: 1,134 more rows not listed\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    ListedLines skipped;
    for (int64_t i = 1; i <= c.lines; ++i) {
      skipped.add("list.txt", i + 1, "why " + std::to_string(i));
    }
    EXPECT_EQ(skipped.count, c.lines);
    EXPECT_EQ(skipped.listed.size(), std::min<size_t>(100, static_cast<size_t>(c.lines)));
    ::testing::internal::CaptureStderr();
    skipped.print("refused", "rows");
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed.substr(printed.size() - c.tail.size()), c.tail);
    if (c.lines > 0) {
      EXPECT_EQ(printed.rfind("refused: list.txt:2: why 1\n", 0), 0u) << printed;
    }
    const size_t printed_lines = std::count(printed.begin(), printed.end(), '\n');
    EXPECT_EQ(printed_lines, skipped.listed.size() + (c.lines > 100 ? 1 : 0));
  }
}

}  // namespace
}  // namespace talven::tools
