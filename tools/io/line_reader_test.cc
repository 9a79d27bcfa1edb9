#include "io/line_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/installation.h"

namespace talven::tools {
namespace {

using talven::testing::TempDir;
using talven::testing::write_file;

struct Read {
  std::vector<std::string> lines;
  bool too_long = false;
};

Read read_all(const std::string& bytes, size_t max_line) {
  TempDir dir;
  write_file(dir.path + "/f", bytes);
  LineReader reader(max_line);
  std::string error;
  EXPECT_TRUE(reader.open(dir.path + "/f", &error)) << error;
  Read got;
  std::string_view line;
  while (reader.next(line)) got.lines.emplace_back(line);
  got.too_long = reader.too_long();
  EXPECT_FALSE(reader.failed());
  EXPECT_EQ(reader.line_number(), static_cast<int64_t>(got.lines.size()));
  return got;
}

TEST(LineReader, LinesEndsAndTheGreatestLength) {
  struct Case {
    const char* name;
    std::string bytes;
    size_t max;
    std::vector<std::string> lines;
    bool too_long;
  } cases[] = {
      {"LF and CR LF", "a\nb\r\nc", 10, {"a", "b", "c"}, false},
      {"empty lines count", "\n\r\n\n", 10, {"", "", ""}, false},
      {"a lone CR stays", "a\rb\n", 10, {"a\rb"}, false},
      {"exactly the greatest length", "abcd\r\nabcd", 4, {"abcd", "abcd"}, false},
      {"one more stops the reading", "ab\nabcde\nnot read\n", 4, {"ab"}, true},
      {"a last line one too long", "ab\nabcde", 4, {"ab"}, true},
      {"a long line in a big file", std::string(5000, 'x') + "\n", 255, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read got = read_all(c.bytes, c.max);
    EXPECT_EQ(got.lines, c.lines);
    EXPECT_EQ(got.too_long, c.too_long);
  }
}

// A file of a gigabyte without a line feed (a sparse one, all zero bytes)
// stops the reading at the greatest length instead of filling the memory.
TEST(LineReader, EndlessLineIsNotBuffered) {
  TempDir dir;
  write_file(dir.path + "/zeros", "");
  std::filesystem::resize_file(dir.path + "/zeros", int64_t{1} << 30);
  LineReader reader(255);
  std::string error;
  ASSERT_TRUE(reader.open(dir.path + "/zeros", &error)) << error;
  std::string_view line;
  EXPECT_FALSE(reader.next(line));
  EXPECT_TRUE(reader.too_long());
  EXPECT_EQ(reader.consumed(), 0);
  // A device without end is read the same way.
  LineReader device(255);
  ASSERT_TRUE(device.open("/dev/zero", &error)) << error;
  EXPECT_FALSE(device.next(line));
  EXPECT_TRUE(device.too_long());
}

}  // namespace
}  // namespace talven::tools
