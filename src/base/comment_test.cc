#include "base/comment.h"

#include <gtest/gtest.h>

#include <string>

namespace talven {
namespace {

TEST(CutComment, CutsAtLineFeedSemicolonOrHashOnly) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"C:\\DATA ;x\n", "C:\\DATA "}, {" #x\n", " "},   {"\n", ""},
      {";x\n", ""},                   {"a\tb\n", "a\tb"}, {"abc", "abc"},
      {std::string("a\0b", 3), "a"},
  };
  for (const Case& c : cases) EXPECT_EQ(cut_comment(c.in), c.out) << c.in;
}

TEST(CleanValue, SkipsControlBytesCutsCommentsAndTrailingSpaces) {
  struct Case {
    std::string line;
    std::string value;
  } cases[] = {
      {"C:\\STATION.DAT\n", "C:\\STATION.DAT"},
      {"  D:\\ ; book root\n", "  D:\\"},
      {"D:\\BOOKS\t; tab stays\n", "D:\\BOOKS\t"},
      {"\tvalue\n", "value"},
      {"\x14\x01value\n", "value"},
      {"\x15value\n", "\x15value"},
      {"\x80\xffvalue\n", "value"},
      {"a#b\n", "a"},
      {"a;b\n", "a"},
      {"   \n", ""},
      {"; comment\n", ""},
      {"in ner  \n", "in ner"},
      {"no line feed  ", "no line feed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(clean_value(c.line), c.value);
  }
}

}  // namespace
}  // namespace talven
