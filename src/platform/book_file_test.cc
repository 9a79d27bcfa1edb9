#include "platform/book_file.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "testing/installation.h"

namespace talven {
namespace {

using testing::TempDir;
using testing::write_file;

struct Chunk {
  std::string delivered;
  int32_t position_after;
  bool end_flag;
};

// One text-mode read of up to `count` characters at `position`.
Chunk read_chunk(const std::string& bytes, int32_t position, int count) {
  TempDir dir;
  write_file(dir.path + "/B", bytes);
  BookFile book(open_read_only(dir.path + "/B"));
  EXPECT_TRUE(book.is_open());
  book.seek(position);
  char buf[513];
  int n = book.read_text(buf, count);
  EXPECT_GE(n, 0);
  return {std::string(buf, n < 0 ? 0 : n), book.tell(), book.at_end_mark()};
}

TEST(BookTextFilter, DropsCarriageReturnsAndStopsAt1A) {
  struct Case {
    const char* name;
    std::string bytes;
    int32_t at;
    int count;
    std::string delivered;
    int32_t after;
    bool end_flag;
  } cases[] = {
      {"plain", "AB\nCD\n", 0, 512, "AB\nCD\n", 6, false},
      {"cr dropped", "AB\r\nCD\r\n", 0, 512, "AB\nCD\n", 8, false},
      {"1A ends and flags", std::string("AB\n\x1A" "CD\n"), 0, 512, "AB\n", 3, true},
      {"1A first", std::string("\x1A" "CD\n"), 0, 512, "", 0, true},
      {"cr last in chunk takes next byte", "AB\rX\nY", 0, 3, "ABX", 4, false},
      {"cr last, next byte is cr, unfiltered", "A\r\r\n", 0, 2, "A\r", 3, false},
      {"cr last at end of file", "AB\r", 0, 3, "AB", 3, false},
      {"cr after a chunk-final cr is delivered", "\r\r\rAB", 0, 2, "\r", 3, false},
      {"all cr to end of file", "\r\r", 0, 512, "", 2, false},
      {"past the end", "AB\n", 3, 512, "", 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Chunk got = read_chunk(c.bytes, c.at, c.count);
    EXPECT_EQ(got.delivered, c.delivered);
    EXPECT_EQ(got.position_after, c.after);
    EXPECT_EQ(got.end_flag, c.end_flag);
  }
}

TEST(BookTextFilter, EndFlagHoldsUntilSeek) {
  TempDir dir;
  write_file(dir.path + "/B", std::string("AB\x1A" "CD\n"));
  BookFile book(open_read_only(dir.path + "/B"));
  ASSERT_TRUE(book.is_open());
  char buf[513];
  EXPECT_EQ(book.read_text(buf, 512), 2);
  EXPECT_EQ(book.read_text(buf, 512), 0);
  EXPECT_EQ(book.read_text(buf, 512), 0);
  // A seek past the 0x1A reads the bytes there.
  book.seek(3);
  ASSERT_EQ(book.read_text(buf, 512), 3);
  EXPECT_EQ(std::string(buf, 3), "CD\n");
}

TEST(BookTextFilter, DirectoryIsNotABook) {
  TempDir dir;
  EXPECT_FALSE(BookFile(open_read_only(dir.path)).is_open());
  EXPECT_FALSE(BookFile(open_read_only(dir.path + "/missing")).is_open());
  char buf[513];
  EXPECT_EQ(BookFile().read_text(buf, 512), -1);
}

// Positions are 32-bit: a book of 2^31 - 1 bytes is read to its last byte,
// and in a longer one a chunk that would take byte 2^31 - 1 (the 2^31st)
// fails.
TEST(BookTextFilter, LargestBookIsReadToItsLastByte) {
  constexpr int64_t kLargest = INT32_MAX;
  struct Case {
    const char* name;
    int64_t size;
    std::string tail;
    int32_t at;
    int count;
    int delivered;  // -1: the read fails
    std::string text;
    int32_t after;
  } cases[] = {
      {"last chunk of the largest book", kLargest, "K1ABC,X\nW1AW,Y\n",
       INT32_MAX - 7, 512, 7, "W1AW,Y\n", INT32_MAX},
      {"nothing after its last byte", kLargest, "K1ABC,X\n", INT32_MAX, 512, 0,
       "", INT32_MAX},
      {"carriage return as its last byte", kLargest, "W1AW,Y\r", INT32_MAX - 7,
       512, 6, "W1AW,Y", INT32_MAX},
      {"a byte more: the chunk that takes it fails", kLargest + 1,
       "W1AW,Y\nZ", INT32_MAX - 7, 512, -1, "", INT32_MAX - 7},
      {"a byte more: chunks before it are read", kLargest + 1, "W1AW,Y\nZ",
       INT32_MAX - 7, 7, 7, "W1AW,Y\n", INT32_MAX},
      {"a byte more after a chunk-final carriage return", kLargest + 1,
       "W1AW,Y\rZ", INT32_MAX - 7, 7, -1, "", INT32_MAX - 7},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.path + "/BIG";
    testing::write_sparse_file(path, c.size, c.tail);
    BookFile book(open_read_only(path));
    ASSERT_TRUE(book.is_open());
    ASSERT_EQ(book.length(), c.size);
    book.seek(c.at);
    char buf[513];
    const int n = book.read_text(buf, c.count);
    EXPECT_EQ(n, c.delivered);
    EXPECT_EQ(std::string(buf, n > 0 ? n : 0), c.text);
    EXPECT_EQ(book.tell(), c.after);
  }
}

}  // namespace
}  // namespace talven
