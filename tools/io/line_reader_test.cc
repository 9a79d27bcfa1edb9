#include "io/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "testing/installation.h"
#include "system/real_system.h"

namespace talven::tools {
namespace {

using talven::testing::TempDir;
using talven::testing::write_file;

struct Read {
  std::vector<std::string> lines;
  bool too_long = false;
};

Read read_all(const std::string& bytes, size_t max_line) {
  RealSystem system;
  TempDir dir;
  write_file(dir.path + "/f", bytes);
  LineReader reader(max_line);
  std::string error;
  EXPECT_TRUE(reader.open(system, dir.path + "/f", &error)) << error;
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
  RealSystem system;
  TempDir dir;
  write_file(dir.path + "/zeros", "");
  std::filesystem::resize_file(dir.path + "/zeros", int64_t{1} << 30);
  LineReader reader(255);
  std::string error;
  ASSERT_TRUE(reader.open(system, dir.path + "/zeros", &error)) << error;
  std::string_view line;
  EXPECT_FALSE(reader.next(line));
  EXPECT_TRUE(reader.too_long());
  EXPECT_EQ(reader.consumed(), 0);
  // A device without end is read the same way.
  LineReader device(255);
  ASSERT_TRUE(device.open(system, "/dev/zero", &error)) << error;
  EXPECT_FALSE(device.next(line));
  EXPECT_TRUE(device.too_long());
}

// A stream that gives its bytes in pieces of `piece`, then fails.
class FailingSource : public ByteSource {
 public:
  FailingSource(std::string bytes, size_t piece) : bytes_(std::move(bytes)), piece_(piece) {}
  int64_t read(char* buffer, size_t count) override {
    if (at_ == bytes_.size()) {
      error_ = "list.zip:LIST.TXT: CRC error";
      return -1;
    }
    const size_t n = std::min({count, piece_, bytes_.size() - at_});
    bytes_.copy(buffer, n, at_);
    at_ += n;
    return static_cast<int64_t>(n);
  }
  int64_t size() const override { return 0; }

 private:
  std::string bytes_;
  size_t piece_;
  size_t at_ = 0;
};

// A read that fails ends the reading with the source's error: the lines
// before it are handed out, the unfinished bytes held are not (they may be
// half a line), and no later call hands out more.  A line too long, or
// none, says so in the message.
TEST(LineReader, WhyTheReadingStopped) {
  RealSystem system;
  struct Case {
    const char* name;
    std::string bytes;
    bool fails;  // the stream fails after its bytes instead of ending
    std::vector<std::string> lines;
    std::string stop;
  } cases[] = {
      {"failed read after a line feed", "a\nb\n", true, {"a", "b"},
       "list.zip:LIST.TXT: CRC error"},
      {"failed read inside a line", "a\nbc", true, {"a"}, "list.zip:LIST.TXT: CRC error"},
      {"failed read before any line", "abc", true, {}, "list.zip:LIST.TXT: CRC error"},
      {"a line too long", "ab\nabcdef\n", false, {"ab"},
       "LIST.TXT:2: a line of more than 4 bytes"},
      {"the whole stream", "ab\ncd", false, {"ab", "cd"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (size_t piece : {size_t{1}, size_t{1000}}) {
      LineReader reader(4);
      if (c.fails) {
        reader.open(std::make_unique<FailingSource>(c.bytes, piece));
      } else {
        TempDir dir;
        write_file(dir.path + "/f", c.bytes);
        std::string error;
        ASSERT_TRUE(reader.open(system, dir.path + "/f", &error)) << error;
      }
      std::vector<std::string> lines;
      std::string_view line;
      while (reader.next(line)) lines.emplace_back(line);
      EXPECT_FALSE(reader.next(line));
      EXPECT_EQ(lines, c.lines);
      EXPECT_EQ(reader.failed(), c.fails);
      EXPECT_EQ(reader.stop_error("LIST.TXT", "4 bytes"), c.stop);
    }
  }
}

}  // namespace
}  // namespace talven::tools
