// Record lines kept in memory or spilled to a temporary file read back as
// they were added, also while a reader replaces them one by one.
#include "records/record_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talven::tools {
namespace {

// A pass over the lines that rewrites every other one, the way the build
// brings calls into their key form: each view is the line as it was, and
// afterwards every line reads as rewritten or as it was, with its origin,
// whether the texts stay in memory or the store spills (at once, or in
// the middle of the pass).
TEST(RecordLines, LinesRewrittenDuringAPassReadBackWhole) {
  for (size_t limit : {size_t{1}, size_t{4000}, size_t{1} << 20}) {
    SCOPED_TRACE(limit);
    RecordLines lines(limit);
    const uint16_t file = lines.origin_file("us.txt");
    std::vector<std::string> given;
    for (int i = 0; i < 500; ++i) {
      given.push_back("K" + std::to_string(i) + "ABC,SMITH" + std::string(i % 37, 'X'));
      lines.add(given.back(), file, static_cast<uint32_t>(i + 1));
    }
    auto rewritten = [](const std::string& text) { return "N " + text + ",NEW"; };
    std::vector<std::string> seen;
    lines.for_each([&](size_t i, std::string_view text) {
      seen.emplace_back(text);
      if (i % 2 == 0) lines.set_text(i, rewritten(std::string(text)));
    });
    EXPECT_EQ(seen, given);
    ASSERT_EQ(lines.size(), given.size());
    for (size_t i = 0; i < given.size(); ++i) {
      EXPECT_EQ(lines.text(i), i % 2 == 0 ? rewritten(given[i]) : given[i]) << i;
      EXPECT_EQ(lines.origin(i), "us.txt:" + std::to_string(i + 1));
    }
    seen.clear();
    lines.for_each([&](size_t, std::string_view text) { seen.emplace_back(text); });
    for (size_t i = 0; i < given.size(); ++i) {
      EXPECT_EQ(seen[i], i % 2 == 0 ? rewritten(given[i]) : given[i]) << i;
    }
  }
}

}  // namespace
}  // namespace talven::tools
