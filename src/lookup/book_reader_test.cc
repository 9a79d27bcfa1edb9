/*
 * Writes small books to disk, reads them with read_book_line and checks the result, the buffer and
 * where the book stands afterwards. Most cases go through read_line_at, which opens a new book for
 * one read; the later tests keep a book open to see what carries over between reads.
 */
#include "lookup/book_reader.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "testing/installation.h"

namespace talven {
namespace {

using testing::TempDir;
using testing::write_file;

// The buffer text looks the same with or without a terminator, so result has to tell the two
// apart.
struct LineRead {
  int32_t result;
  std::string buffer;  // up to the terminator, or the delivered bytes
  int32_t position_after;
};

// Opens a book holding `bytes`, seeks to `position` and reads one line.
LineRead read_line_at(const std::string& bytes, int32_t position,
                      int count = kBookChunk) {
  // Declared before book and therefore destroyed after it, so the directory object outlives the
  // open file.
  TempDir dir;
  write_file(dir.path + "/B", bytes);
  BookFile book(open_read_only(dir.path + "/B"));
  EXPECT_TRUE(book.is_open());
  book.seek(position);
  char buf[kLineBufferSize];
  // Marks untouched bytes. Test data must not contain '#', because the scan below stops at it.
  std::memset(buf, '#', sizeof buf);
  int32_t result = read_book_line(buf, count, book);
  // Without a terminator, show the bytes up to the first untouched one.
  size_t n = 0;
  while (n < sizeof buf && buf[n] != '\0' && buf[n] != '#') ++n;
  return {result, std::string(buf, n), book.tell()};
}

TEST(BookLineReader, SmallFiles) {
  const std::string two_lines = "AB\nCD\n";
  const std::string line_512 = std::string(511, 'x') + "\n";
  // In "AB\r\nCD\r\n" the line feed is the third character delivered but the fourth byte, so the
  // result is 3. A read from 3 then finds that line feed alone and returns 4.
  struct Case {
    const char* name;
    std::string bytes;
    int32_t at;
    int32_t result;
    std::string buffer;
    int32_t after;
  } cases[] = {
      {"first line", two_lines, 0, 3, "AB\n", 3},
      {"second line", two_lines, 3, 6, "CD\n", 6},
      {"at the end", two_lines, 6, -1, "", 6},
      {"inside a line", two_lines, 1, 3, "B\n", 3},
      {"at a line feed", two_lines, 2, 3, "\n", 3},
      {"last line without line feed", "AB\nCD", 3, -1, "CD", 5},
      {"carriage returns make it short", "AB\r\nCD\r\n", 0, 3, "AB\n", 3},
      {"then the line feed itself", "AB\r\nCD\r\n", 3, 4, "\n", 4},
      {"0x1A ends the data", std::string("AB\n\x1A" "CD\n"), 3, -1, "", 3},
      {"zero byte", std::string("A\0B\n", 4), 0, 0, "A", 1},
      {"line of 512", line_512 + "Y\n", 0, 512, line_512, 512},
      {"line of 513", std::string(512, 'x') + "\n", 0, -1,
       std::string(512, 'x'), 512},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LineRead got = read_line_at(c.bytes, c.at);
    EXPECT_EQ(got.result, c.result);
    EXPECT_EQ(got.buffer, c.buffer);
    EXPECT_EQ(got.position_after, c.after);
  }
}

TEST(BookLineReader, EndFlagHoldsUntilSeek) {
  TempDir dir;
  write_file(dir.path + "/B", std::string("AB\n\x1A" "CD\n"));
  BookFile book(open_read_only(dir.path + "/B"));
  ASSERT_TRUE(book.is_open());
  char buf[kLineBufferSize];
  EXPECT_EQ(read_book_line(buf, kBookChunk, book), 3);
  EXPECT_EQ(read_book_line(buf, kBookChunk, book), -1);
  // The book has not been moved by a seek, so the end flag still holds and the read gives -1
  // again.
  EXPECT_EQ(read_book_line(buf, kBookChunk, book), -1);
  // A seek past the 0x1A reads the bytes there.
  book.seek(4);
  EXPECT_EQ(read_book_line(buf, kBookChunk, book), 7);
  EXPECT_STREQ(buf, "CD\n");
}

TEST(BookLineReader, TerminatorGoesInto513thByte) {
  TempDir dir;
  write_file(dir.path + "/B", std::string(511, 'x') + "\nNEXT\n");
  BookFile book(open_read_only(dir.path + "/B"));
  ASSERT_TRUE(book.is_open());
  // One byte larger than a line buffer, so that a write past the terminator would show in
  // buf[513].
  char buf[kLineBufferSize + 1];
  std::memset(buf, '#', sizeof buf);
  ASSERT_EQ(read_book_line(buf, kBookChunk, book), 512);
  EXPECT_EQ(buf[511], '\n');
  EXPECT_EQ(buf[512], '\0');
  EXPECT_EQ(buf[513], '#');
}

// The last line of a book of 2^31 - 1 bytes ends at the largest position.
TEST(BookLineReader, LastLineOfTheLargestBook) {
  TempDir dir;
  const std::string path = dir.path + "/BIG";
  testing::write_sparse_file(path, INT32_MAX, "K1ABC,X\nW1AW,Y\r\n");
  BookFile book(open_read_only(path));
  ASSERT_TRUE(book.is_open());
  // The text is 16 bytes, two lines of eight, and ends the file.
  book.seek(INT32_MAX - 16);
  char buf[kLineBufferSize];
  EXPECT_EQ(read_book_line(buf, kBookChunk, book), INT32_MAX - 8);
  EXPECT_STREQ(buf, "K1ABC,X\n");
  // Seven of the line's eight bytes are delivered, so the position falls one short, on the line
  // feed that the next read returns.
  EXPECT_EQ(read_book_line(buf, kBookChunk, book), INT32_MAX - 1);
  EXPECT_STREQ(buf, "W1AW,Y\n");
  EXPECT_EQ(read_book_line(buf, kBookChunk, book), INT32_MAX);
  EXPECT_STREQ(buf, "\n");
  EXPECT_EQ(read_book_line(buf, kBookChunk, book), -1);
}

}  // namespace
}  // namespace talven
