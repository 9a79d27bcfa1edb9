#include "lookup/wp_lookup.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <variant>
#include <vector>

#include "testing/books.h"
#include "testing/installation.h"

namespace talven {
namespace {

using testing::TempDir;
using testing::WpEntry;
using testing::write_file;

using Entry = WpEntry;

std::string index_bytes(const std::vector<Entry>& entries) {
  return testing::wp_index(entries);
}

// WP.SYS records: 32 bytes that the lookup never prints, then the text padded
// with zero bytes to 162 (a text of 162 bytes has no zero byte at all).
std::string record_bytes(const std::vector<std::string>& texts) {
  return testing::wp_records(texts, '#');
}

// What the run prints for a WP result, with the marker label of message
// line 18; `status` is 1 for a file that cannot be opened, else -1.
std::string shown(const WpResult& result, int* status) {
  *status = -1;
  if (const auto* text = std::get_if<WpText>(&result)) {
    return "L18 " + text->text + "\n\n";
  }
  if (const auto* lost = std::get_if<WpCannotOpen>(&result)) {
    *status = 1;
    return "Cannot open " + lost->path + "\n";
  }
  return "";
}

class WpLookup : public ::testing::Test {
 protected:
  void write_index(const std::vector<Entry>& entries) const {
    write_file(dir_.path + "/wp/WP_SYS.NDX", index_bytes(entries));
  }
  void write_records(const std::string& bytes) const {
    write_file(dir_.path + "/wp/WP.SYS", bytes);
  }
  std::string lookup(const std::string& call, int* status) const {
    return shown(wp_lookup(home_, call), status);
  }
  int32_t find(const std::string& call) const {
    const FileHandle index = open_read_only(dir_.path + "/wp/WP_SYS.NDX");
    EXPECT_TRUE(index.is_open());
    return wp_find_record(index, call);
  }

  TempDir dir_;
  std::string home_ = dir_.path;
};

TEST(WpCleanCall, KeepsTheLettersAndDigitsAfterLeadingSpaces) {
  const std::pair<std::string, std::string> cases[] = {
      {"K3ABC ", "K3ABC"}, {"  W1AW", "W1AW"}, {"W1-AW", "W1"},
      {"", ""},            {"      ", ""},     {"\tW1AW", ""},
      {"-W1AW", ""},       {"w1aw", "w1aw"},   {"W1\x80Z", "W1"},
  };
  for (const auto& [call, cleaned] : cases) {
    EXPECT_EQ(wp_clean_call(call), cleaned) << "call '" << call << "'";
  }
}

TEST_F(WpLookup, FindRecordFollowsTheIndexBisection) {
  const std::vector<Entry> seven = {{"AA1", 10}, {"K1AB", 11}, {"K3ABC", 12},
                                    {"N0CALL", 13}, {"W1AW", 14},
                                    {"W9ZZZ", 15}, {"ZZ9ZZZ", 16}};
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    std::string extra;  // bytes after the whole entries
    std::string call;
    int32_t expected;
  };
  const Case cases[] = {
      {"empty index", {}, "", "W1AW", -1},
      {"smallest key", seven, "", "AA1", 10},
      {"largest key", seven, "", "ZZ9ZZZ", 16},
      {"middle key", seven, "", "N0CALL", 13},
      {"before every key", seven, "", "A", -1},
      {"after every key", seven, "", "ZZZ", -1},
      {"between two keys", seven, "", "K2", -1},
      {"single entry, found", {{"W1AW", 3}}, "", "W1AW", 3},
      {"single entry, after it", {{"W1AW", 3}}, "", "W2AW", -1},
      {"five characters against a zero byte",
       {{"W1AB", 1}, {"W1ABC", 2}, {"W1ABD", 3}}, "", "W1ABC", 2},
      {"five characters against a space",
       {{"W1AB", 1}, {"W1ABC ", 2}, {"W1ABD", 3}}, "", "W1ABC", -1},
      {"bytes after the key's zero byte do not count",
       {{std::string("W1AW\0XY", 6), 4}}, "", "W1AW", 4},
      {"case differs", {{"k3abc", 1}, {"w1aw", 2}}, "", "W1AW", -1},
      {"a call is cut to six characters", seven, "", "N0CALLX", 13},
      {"empty call matches a key that starts with a zero byte",
       {{"", 7}, {"W1AW", 8}}, "", "", 7},
      {"empty call sorts before every other key", seven, "", "", -1},
      {"negative record number is passed on", {{"W1AW", -5}}, "", "W1AW", -5},
      {"duplicate keys: the first one read wins",
       {{"A", 1}, {"W1AW", 2}, {"W1AW", 3}, {"W1AW", 4}, {"Z", 5}}, "",
       "W1AW", 3},
      {"duplicate keys in a pair", {{"W1AW", 1}, {"W1AW", 2}}, "", "W1AW", 2},
      {"a trailing part entry is never matched", {{"A", 1}, {"B", 2}},
       std::string("C\0\0\0\0\0\x09\0", 8), "C", -1},
  };
  for (const Case& c : cases) {
    write_file(dir_.path + "/wp/WP_SYS.NDX", index_bytes(c.entries) + c.extra);
    EXPECT_EQ(find(c.call), c.expected) << c.name;
  }
}

// On sorted indexes with distinct keys of every size up to 40 entries, every
// key is found and every key between, before or after them is not, as a
// plain bisection would have it.
TEST_F(WpLookup, FindRecordAgreesWithBisectionOnSortedIndexes) {
  auto key = [](int i) {
    return std::string("K") + static_cast<char>('0' + i / 10) +
           static_cast<char>('0' + i % 10);
  };
  for (int count = 0; count <= 40; ++count) {
    std::vector<Entry> entries;
    for (int i = 0; i < count; ++i) entries.push_back({key(2 * i + 1), 100 + i});
    write_index(entries);
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(find(key(2 * i + 1)), 100 + i)
          << count << " entries, key " << i;
    }
    for (int i = 0; i <= count; ++i) {
      EXPECT_EQ(find(key(2 * i)), -1)
          << count << " entries, gap " << i;
    }
  }
}

TEST_F(WpLookup, PrintsTheTextOfTheRecordAfterLine18) {
  const std::string full(162, 'T');
  const std::string records =
      record_bytes({"FIRST TEXT", full, "", "$O 100% %s%n", std::string("AB\0CD", 5)});
  struct Case {
    const char* name;
    int32_t record;
    std::string records;
    std::string expected;
  };
  const Case cases[] = {
      {"record 0 is bytes 32 on", 0, records, "L18 FIRST TEXT\n\n"},
      {"162 bytes without a zero byte", 1, records, "L18 " + full + "\n\n"},
      {"empty text", 2, records, "L18 \n\n"},
      {"codes and formats are printed as they stand", 3, records,
       "L18 $O 100% %s%n\n\n"},
      {"text ends at its first zero byte", 4, records, "L18 AB\n\n"},
      {"record past the end of the file", 5, records, ""},
      {"record cut short by the end of the file", 1,
       records.substr(0, 194 + 100), ""},
      {"largest record number", INT32_MAX, records, ""},
  };
  for (const Case& c : cases) {
    write_index({{"K3ABC", c.record}});
    write_records(c.records);
    int status = 0;
    EXPECT_EQ(lookup("K3ABC ", &status), c.expected) << c.name;
    EXPECT_EQ(status, -1) << c.name;
  }
}

TEST_F(WpLookup, NegativeOrMissingNumberPrintsNothingAndLeavesWpSysAlone) {
  // No WP.SYS at all: opening it would end the run with a notice.
  const std::pair<std::vector<Entry>, std::string> cases[] = {
      {{{"K3ABC", -1}}, "K3ABC"},
      {{{"K3ABC", INT32_MIN}}, "K3ABC"},
      {{{"K3ABC", 0}}, "W1AW"},
      {{}, "K3ABC"},
  };
  for (const auto& [entries, call] : cases) {
    write_index(entries);
    int status = 0;
    EXPECT_EQ(lookup(call, &status), "") << call;
    EXPECT_EQ(status, -1) << call;
  }
}

TEST_F(WpLookup, AFileThatCannotBeOpenedEndsTheRunWithItsPath) {
  int status = 0;
  EXPECT_EQ(lookup("K3ABC", &status),
            "Cannot open " + dir_.path + "\\wp\\WP_SYS.NDX\n");
  EXPECT_EQ(status, 1);

  write_index({{"K3ABC", 0}});
  EXPECT_EQ(lookup("K3ABC", &status),
            "Cannot open " + dir_.path + "\\wp\\WP.SYS\n");
  EXPECT_EQ(status, 1);

  // A directory in the file's place cannot be opened either.
  write_file(dir_.path + "/wp/WP.SYS/x", "");
  EXPECT_EQ(lookup("K3ABC", &status),
            "Cannot open " + dir_.path + "\\wp\\WP.SYS\n");
  EXPECT_EQ(status, 1);
}

TEST_F(WpLookup, AHomeEndingInABackslashDoublesItInEveryPath) {
  home_ = dir_.path + "\\";
  int status = 0;
  EXPECT_EQ(lookup("K3ABC", &status),
            "Cannot open " + dir_.path + "\\\\wp\\WP_SYS.NDX\n");
  EXPECT_EQ(status, 1);

  write_index({{"K3ABC", 0}});
  write_records(record_bytes({"HOME TEXT"}));
  EXPECT_EQ(lookup("K3ABC", &status), "L18 HOME TEXT\n\n");
  EXPECT_EQ(status, -1);
}

}  // namespace
}  // namespace talven
