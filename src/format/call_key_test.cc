#include "format/call_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace talven {
namespace {

TEST(CallKey, UsKeyForm) {
  struct Case {
    const char* call;
    int result;
    const char* key;  // the terminated key when result is 1
  } cases[] = {
      {"K3ABC", 1, "K 3ABC"},   {"k3abc", 1, "K 3ABC"},
      {"KA3ABC", 1, "KA3ABC"},  {"K3AB", 1, "K 3AB "},
      {"KA3AB", 1, "KA3AB "},   {"K3A", 1, "K 3A   "},
      {"KA3A", 1, "KA3A   "},   {"W1AW", 1, "W 1AW "},
      {"K3ABCD", 1, "K 3ABC"},  {"K3ABC/P", 1, "K 3ABC"},
      {"K3AB/P", 0, nullptr},   {"K3A1", 0, nullptr},
      {"KA3", 0, nullptr},      {"K3", 0, nullptr},
      {"4X1AB", 0, nullptr},    {"", 0, nullptr},
      {"K/3AB", 0, nullptr},    {"KAB3C", 0, nullptr},
      {"K3\xC4" "B", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    char key[kKeyHolderSize];
    std::memset(key, '#', sizeof key);
    ASSERT_EQ(normalize_us_call(key, c.call), c.result);
    if (c.result == 1) {
      EXPECT_EQ(std::string(key), c.key);
    }
  }
}

TEST(CallKey, BookByFirstCharacter) {
  struct Case {
    const char* call;
    BookKind kind;
  } cases[] = {
      {"G4ABC", BookKind::BOOK_UK},    {"IK2ABC", BookKind::BOOK_ITALY},
      {"VE3ABC", BookKind::BOOK_CANADA}, {"4X1AB", BookKind::BOOK_US},
      {"WA1ABC", BookKind::BOOK_US},   {"K3ABC", BookKind::BOOK_US},
      {"", BookKind::BOOK_US},
      {"g4abc", BookKind::BOOK_US},  // chosen after upper-casing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(book_for_call(c.call), c.kind);
  }
  EXPECT_STREQ(book_file_name(BookKind::BOOK_US), "CALLBK\\CALLBKC.DAT");
  EXPECT_STREQ(book_file_name(BookKind::BOOK_UK), "DXBOOKS\\UK.CBK");
  EXPECT_STREQ(book_file_name(BookKind::BOOK_ITALY), "DXBOOKS\\ITALY.CBK");
  EXPECT_STREQ(book_file_name(BookKind::BOOK_CANADA), "DXBOOKS\\CANADA.CBK");
}

int sign(int v) { return (v > 0) - (v < 0); }

// The six key bytes of a US key as written ("K 3AB "), as a search holds
// them.
CallKey key_as_written(const char* key) {
  CallKey k;
  for (size_t i = 0; i < k.bytes.size(); ++i) k.bytes[i] = key[i];
  return k;
}

TEST(CallKey, BothOrders) {
  using enum BookKind;
  struct Case {
    BookKind kind;
    const char* call;
    std::string record;
    int sign;
  } cases[] = {
      // Key order: suffix, then digit, then prefix.
      {BOOK_US, "K 3AB ", "K 3ABC,X\n", -1},  // space before a letter
      {BOOK_US, "K 3AB ", "KA3AB ,X\n", -1},  // the prefix decides last
      {BOOK_US, "W 1AW ", "K 3AW ,X\n", -1},  // the digit before the prefix
      {BOOK_US, "K 3ABC", "K 3ABC,X\n", 0},
      {BOOK_US, "K 3ABC", "K 3ABC", 0},       // an index entry
      {BOOK_US, "K 3ABD", "W 9ABC,X\n", 1},   // the suffix decides first
      {BOOK_US, "K 3A   ", "K 3A  ,X\n", 0},  // the seventh place is not read
      {BOOK_US, "K 3ABC", "K 3AB\xC1,X\n", -1},  // bytes are unsigned
      // Call-field order: the field ends at a comma or the line's end.
      {BOOK_UK, "G3ABC", "G3AB,X\n", 1},
      {BOOK_UK, "G3ABC", "G3ABC,X\n", 0},
      {BOOK_UK, "G3AB", "G3ABC,X\n", -1},
      {BOOK_UK, "GW3ABC", "GW3ABCD,X\n", 0},
      {BOOK_UK, "GW3ABCD", "GW3ABCD,X\n", 0},
      {BOOK_UK, "G3ABC", "G3ABC", 0},
      {BOOK_UK, "G3ABC", "G3ABC\n", -1},  // the line feed is part of the field
      {BOOK_UK, "", "G3ABC,X\n", -1},
      {BOOK_ITALY, "I1ABC", "I1ABD,X\n", -1},
      {BOOK_CANADA, "VE3\xC1", "VE3A,X\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " vs " + c.record);
    // The record side is read six bytes wide, as a book line buffer is.
    std::string record = c.record;
    record.resize(std::max<size_t>(record.size() + 1, 8), '\0');
    const CallKey key = c.kind == BOOK_US ? key_as_written(c.call)
                                          : dx_call_key(c.call);
    EXPECT_EQ(sign(compare_call(c.kind, key, record.c_str())), c.sign);
  }
}

// The tools' forms of a call: the key of a call written in full, a field
// already in key form, and the call of a DX book.
TEST(CallKey, WholeCallsKeyFormAndDxKeys) {
  struct Case {
    std::string call;
    std::optional<std::string> whole;  // us_key_of_whole_call
  } cases[] = {
      {"K3ABC", "K 3ABC"},  {"k3abc", "K 3ABC"}, {"KA3A", "KA3A  "},
      {"W1AW", "W 1AW "},   {"K3ABCD", {}},      {"K3ABC/P", {}},
      {"K3AB/P", {}},       {"", {}},            {std::string("K3A\0B", 5), {}},
      {"K 3ABC", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    std::optional<CallKey> key = us_key_of_whole_call(c.call);
    ASSERT_EQ(key.has_value(), c.whole.has_value());
    if (key) {
      EXPECT_EQ(std::string(key->bytes.data(), 6), *c.whole);
    }
  }
  for (const char* field : {"K 3ABC", "KA3AB ", "K 3A  ", "W 1AW "}) {
    EXPECT_TRUE(is_us_key_form(field)) << field;
  }
  for (const char* field : {"K3ABC", "k 3abc", "K 3A B", "K 3 AB", "KA3ABCD", ""}) {
    EXPECT_FALSE(is_us_key_form(field)) << field;
  }
  EXPECT_EQ(dx_call_key("G3ABCDEF").text(), "G3ABCD");
  EXPECT_EQ(dx_call_key(std::string("G3\0XY", 5)).text(), "G3");
  EXPECT_EQ(dx_call_key(std::string("G3\0XY", 5)).bytes[3], '\0');
  EXPECT_EQ(dx_call_key("").text(), "");
}

}  // namespace
}  // namespace talven
