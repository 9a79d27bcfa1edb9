// Record lines kept in memory or spilled to a temporary file read back as
// they were added, in order and one by one.
#include "records/record_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/real_system.h"

namespace talven::tools {
namespace {

// Whether the texts stay in memory or the store spills (at once, or
// after some lines), every line reads back as it was, with its origin, in
// a pass over all of them and alone.
TEST(RecordLines, LinesReadBackWholeFromMemoryOrTheSpill) {
  RealSystem system;
  for (size_t limit : {size_t{1}, size_t{4000}, size_t{1} << 20}) {
    SCOPED_TRACE(limit);
    RecordLines lines(limit);
    lines.spill_in(system);
    const uint16_t file = lines.origin_file("us.txt");
    std::vector<std::string> given;
    for (int i = 0; i < 500; ++i) {
      given.push_back("K" + std::to_string(i) + "ABC,SMITH" + std::string(i % 37, 'X'));
      lines.add(given.back(), i % 5 == 0 ? 0 : file, static_cast<uint32_t>(i + 1));
    }
    std::vector<std::string> seen;
    lines.for_each_record([&](size_t i, std::string_view text, uint16_t from, uint32_t line) {
      seen.emplace_back(text);
      EXPECT_EQ(from, i % 5 == 0 ? 0 : file) << i;
      EXPECT_EQ(line, i + 1);
    });
    EXPECT_EQ(seen, given);
    ASSERT_EQ(lines.size(), given.size());
    EXPECT_EQ(lines.file_name(file), "us.txt");
    // From the end back, so no line follows the one read before it.
    for (size_t i = given.size(); i-- > 0;) {
      EXPECT_EQ(lines.text(i), given[i]) << i;
      EXPECT_EQ(lines.origin(i), i % 5 == 0 ? "" : "us.txt:" + std::to_string(i + 1));
    }
  }
}

}  // namespace
}  // namespace talven::tools
