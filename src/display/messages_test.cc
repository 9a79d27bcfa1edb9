#include "display/messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "testing/installation.h"

namespace talven {
namespace {

using testing::capture_stdout;
using testing::TempDir;
using testing::write_file;

class Messages : public ::testing::Test {
 protected:
  void use(const std::string& text) {
    write_file(dir_.path + "/MSG", text);
    ASSERT_TRUE(messages_.open(dir_.path + "/MSG"));
  }
  std::string block(int n) {
    return capture_stdout([&] { messages_.show_block(n); });
  }
  std::string line(int n) {
    return capture_stdout([&] { messages_.show_line(n); });
  }
  TempDir dir_;
  StationTexts texts_;
  MessageFile messages_{texts_};
};

TEST_F(Messages, BlocksAreRunsOfOrdinaryLines) {
  use("#lead\n;lead\none\ntwo\n\nthree\n#\n;\n#\n # not a separator\n;x\n"
      "last$W$\n");
  EXPECT_EQ(block(1), "one\ntwo\n\nthree\n");
  EXPECT_EQ(block(2), " # not a separator\n");
  // '$' before the line feed swallows it; the last line has none.
  EXPECT_EQ(block(3), "last\n");
  EXPECT_EQ(block(4), "");
  EXPECT_EQ(block(0), "");
  EXPECT_EQ(block(-1), "");
}

TEST_F(Messages, LinesAreNumberedThroughTheWholeFile) {
  use("#\nJan ; comment\n\n#\nFeb#x\nend$\n");
  EXPECT_EQ(line(1), "Jan  ");
  EXPECT_EQ(line(2), " ");
  EXPECT_EQ(line(3), "Feb ");
  EXPECT_EQ(line(4), "end ");
  EXPECT_EQ(line(5), "");
  EXPECT_EQ(line(0), "");
  // Inside a block the same line prints whole.
  EXPECT_EQ(block(1), "Jan ; comment\n\n");
}

TEST_F(Messages, LongLinesArePiecesOf255Bytes) {
  std::string first(255, 'a');
  use(first + "#rest\nnext\n");
  // The second piece starts with '#': a separator ending block 1.
  EXPECT_EQ(block(1), first);
  EXPECT_EQ(block(2), "next\n");
  EXPECT_EQ(line(2), "next ");
  // A '$' ending a piece prints nothing; its code byte then prints as text.
  use(std::string(254, 'b') + "$Wx\n");
  EXPECT_EQ(block(1), std::string(254, 'b') + "Wx\n");
}

TEST_F(Messages, TextCodes) {
  texts_.own_call = "K3ABC";
  texts_.text_c = "C$W";
  texts_.text_v = "V";
  texts_.text_i = "I";
  texts_.text_u = "U";
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"$O", "K3ABC"}, {"$c", "C$W"},  {"$V", "V"},      {"$I", "I"},
      {"$U", "U"},     {"$W", "\n"},   {"$$W", "$W"},    {"$C", ""},
      {"$w", ""},      {"a$", "a"},    {"%s%n$x%x", "%s%n%x"},
      {"$\n", ""},     {"\xff$O\x80", "\xff" "K3ABC\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(capture_stdout([&] { messages_.expand_text(c.in); }), c.out);
  }
}

TEST_F(Messages, EveryCallReadsFromTheStart) {
  // A small file is read again from memory, a large one from the disk; both
  // give the same texts on every call, the 0x1A end included.
  for (size_t filler : {size_t{10}, TextFile::kReadSize + 100}) {
    SCOPED_TRACE(filler);
    use(std::string(filler, 'x') + "\n#\nsecond\n#\nthird\x1a\n#\nfourth\n");
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(block(2), "second\n");
      EXPECT_EQ(block(3), "third");
      EXPECT_EQ(block(4), "");
      EXPECT_EQ(line(1), std::string(std::min<size_t>(filler, 255), 'x') + " ");
    }
    // Read once when it fits one read; again for every call when not.
    if (filler < TextFile::kReadSize) {
      EXPECT_EQ(messages_.reads(), 1);
    } else {
      EXPECT_GT(messages_.reads(), 8);
    }
  }
}

TEST_F(Messages, ClosedFilePrintsNothing) {
  EXPECT_EQ(block(1), "");
  EXPECT_EQ(line(1), "");
  EXPECT_FALSE(messages_.open(dir_.path + "/none"));
  EXPECT_EQ(block(1), "");
}

TEST_F(Messages, CarriageReturnsDroppedAnd1AEndsTheFile) {
  use("one\r\ntwo\r\n#\r\nthree\x1a\nfour\n");
  EXPECT_EQ(block(1), "one\ntwo\n");
  EXPECT_EQ(block(2), "three");
  EXPECT_EQ(line(4), "");
}

}  // namespace
}  // namespace talven
