/*
 * Runs index_block_start over small index files written for each case and compares the block start
 * it returns. testing::index_file puts the header texts in front of entries made with us_key, and
 * the fixture writes the bytes to one path, which start_for opens for the lookup. The cases cover
 * where the bisection ends, which headers and entries are refused, and the largest count and
 * position.
 */
#include "lookup/block_index.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "format/block_index.h"
#include "format/call_key.h"
#include "testing/books.h"
#include "testing/installation.h"

namespace talven {
namespace {

using testing::us_key;

// Index bytes with the header's three numbers given as texts.

class BlockIndexTest : public ::testing::Test {
 protected:
  // Must run before start_for, which opens the same path.
  void write_index(const std::string& bytes) const {
    testing::write_file(path(), bytes);
  }
  std::string path() const { return dir_.path + "/CALLBKC.IDX"; }

  // index_block_start for `call` over the index written last.
  std::optional<BlockStart> start_for(const std::string& call) const {
    const FileHandle index = open_read_only(path());
    EXPECT_TRUE(index.is_open());
    // The key is dereferenced unchecked, so call has to be one that us_call_key accepts.
    return index_block_start(index, *us_call_key(call.c_str()));
  }

  // GoogleTest builds a new fixture for each test, so an index is shared only by the cases within
  // one test.
  testing::TempDir dir_;
};

// Eight entries whose keys order as their numbers: suffixes B, D, ..., P.
std::string eight_entries() {
  std::string entries;
  // Every second letter is left out, so that a key such as K1G can fall between two entries.
  for (const char* call : {"K1B", "K1D", "K1F", "K1H", "K1J", "K1L", "K1N",
                           "K1P"}) {
    entries += us_key(call);
  }
  return entries;
}

// 24 entries, suffixes A to X: the header of a block size of 2^30, whose ten
// digits run on into the entry count, reads as 24 entries.
std::string twenty_four_entries() {
  std::string entries;
  // The entry number is the letter's distance from A: K1B is entry 1, K1C entry 2.
  for (char suffix = 'A'; suffix <= 'X'; ++suffix) {
    entries += us_key(std::string("K1") + suffix);
  }
  return entries;
}

TEST_F(BlockIndexTest, BisectsToTheLastEntryAtOrBeforeTheKey) {
  const std::string eight = eight_entries();
  // K1G over eight entries reads entry 4 (K1J, after the key), 2 (K1F, before it) and 3 (K1H,
  // after it). That leaves lo = 2 and a start of 2 * 4096 = 8192. With two entries the first read
  // is entry 1 and the window then closes, so the question marks in entry 0 are never compared.
  struct Case {
    const char* name;
    std::string index;
    const char* call;
    // Block size times entry number. WA1H gives 300 at block size 100, entry 3 (K1H), because
    // digit and suffix order before the prefix does.
    int32_t start;
  } cases[] = {
      {"before every entry", testing::index_file("4096", "8", "6", eight), "K1A", 0},
      {"equal to entry 0", testing::index_file("4096", "8", "6", eight), "K1B", 0},
      {"between 2 and 3", testing::index_file("4096", "8", "6", eight), "K1G", 8192},
      {"equal to entry 5", testing::index_file("4096", "8", "6", eight), "K1L", 20480},
      {"equal to the last", testing::index_file("4096", "8", "6", eight), "K1P", 28672},
      {"after every entry", testing::index_file("4096", "8", "6", eight), "K1Z",
       28672},
      {"prefix decides last", testing::index_file("100", "8", "6", eight), "WA1H", 300},
      {"one entry, whatever it holds",
       testing::index_file("4096", "1", "6", us_key("W9ZZZ")), "K1A", 0},
      {"no entries but entry 0's bytes", testing::index_file("4096", "0", "6", "ZZZZZZ"),
       "K1A", 0},
      {"two entries, before entry 1",
       testing::index_file("512", "2", "6", "??????" + us_key("K1M")), "K1C", 0},
      {"two entries, equal to entry 1",
       testing::index_file("512", "2", "6", "??????" + us_key("K1M")), "K1M", 512},
      {"two entries, after entry 1",
       testing::index_file("512", "2", "6", "??????" + us_key("K1M")), "K1Q", 512},
      {"8-byte entries",
       testing::index_file("10", "3", "8", us_key("K1B") + "xy" + us_key("K1D") + "xy" +
                                      us_key("K1F") + "xy"),
       "K1E", 10},
      {"block size with sign and white space",
       testing::index_file("\t +64", "8", "6", eight), "K1E", 64},
      {"block size digits run on into the entry count",
       testing::index_file("00000001", "8", "6", eight), "K1E", 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_index(c.index);
    const std::optional<BlockStart> start = start_for(c.call);
    // Ends the whole test on a failure, since the next line dereferences start.
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(start->position, c.start);
  }
}

TEST_F(BlockIndexTest, ReadsTheHeader) {
  const std::string header = testing::index_file("4096", "8", "6", "");
  const IndexHeader numbers = parse_index_header(header.data());
  EXPECT_EQ(numbers.block_size, 4096);
  EXPECT_EQ(numbers.entry_count, 8);
  EXPECT_EQ(numbers.entry_length, 6);
  write_index(testing::index_file("4096", "8", "6", eight_entries()));
  // K1C falls in entry 0, so the position is 0, yet the block size still comes back to bound the
  // search window.
  EXPECT_EQ(start_for("K1C")->block_size, 4096);
}

TEST_F(BlockIndexTest, UnusableIndexEndsTheRun) {
  const std::string eight = eight_entries();
  const std::string twenty_four = twenty_four_entries();
  // Some cases fail on the header's ranges, others only once an entry is read. Forty bytes hold
  // six whole entries and four bytes of entry 6; K1Z reads entry 4, then entry 6, and gets it
  // short. An entry count of 0 still reads entry 0, so that index fails when those bytes are
  // absent.
  struct Case {
    const char* name;
    std::string index;
    const char* call;
  } cases[] = {
      {"fewer than 48 header bytes",
       testing::index_file("4096", "8", "6", "").substr(0, 47),
       "K1C"},
      {"header without entries", testing::index_file("4096", "8", "6", ""), "K1C"},
      {"no entries and no entry 0", testing::index_file("4096", "0", "6", ""), "K1C"},
      {"entries cut short", testing::index_file("4096", "8", "6", eight.substr(0, 40)),
       "K1Z"},
      {"entry length 5", testing::index_file("4096", "8", "5", eight), "K1C"},
      {"entry length 9", testing::index_file("4096", "8", "9", eight), "K1C"},
      {"entry length 0", testing::index_file("4096", "8", "", eight), "K1C"},
      {"entry count -1", testing::index_file("4096", "-1", "6", eight), "K1C"},
      {"entry count 32768 (0 in 16 bits)",
       testing::index_file("4096", "32768", "6", eight), "K1C"},
      {"entry count 65544 (8 in 16 bits)",
       testing::index_file("4096", "65544", "6", eight), "K1C"},
      {"block size 0", testing::index_file("0", "8", "6", eight), "K1C"},
      {"block size -4096", testing::index_file("-4096", "8", "6", eight), "K1C"},
      {"block start past 2^31 - 1",
       testing::index_file("1073741824", "", "6", twenty_four), "K1C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_index(c.index);
    EXPECT_EQ(start_for(c.call), std::nullopt);
  }
}

TEST_F(BlockIndexTest, ClosedIndexCannotBeUsed) {
  // A default-built handle has no file to give the 48 header bytes, so the lookup is expected to
  // end before any entry.
  EXPECT_EQ(index_block_start(FileHandle(), *us_call_key("K1C")), std::nullopt);
}

TEST_F(BlockIndexTest, LargestIndex) {
  // 32,767 entries in key order: suffixes AAA, AAB, ... each with the
  // digits 0 to 9, so the entry of suffix number s and digit d is 10s + d.
  std::string entries;
  for (int i = 0; i < 32767; ++i) {
    // Ten calls share a suffix and differ in their digit, which keeps the entries in key order.
    // The last, i = 32766, has s = 3276 = 4 * 676 + 22 * 26 + 0 and digit 6: K6EWA.
    const int s = i / 10;
    std::string call = "K";
    call += static_cast<char>('0' + i % 10);
    call += static_cast<char>('A' + s / 676);
    call += static_cast<char>('A' + s / 26 % 26);
    call += static_cast<char>('A' + s % 26);
    entries += us_key(call);
  }
  write_index(testing::index_file("2", "32767", "6", entries));
  // K7BCD has suffix number 676 + 52 + 3 = 731, so it is entry 7317 and starts at 14634. K9ZZZ
  // sorts after every entry and gets the last one.
  struct Case {
    const char* call;
    int32_t start;
  } cases[] = {
      {"K7BCD", 2 * ((1 * 676 + 2 * 26 + 3) * 10 + 7)},
      {"K0AAA", 0},
      {"K6EWA", 2 * 32766},  // the last entry
      {"K9ZZZ", 2 * 32766},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(start_for(c.call)->position, c.start);
  }
}

TEST_F(BlockIndexTest, LargestBlockStartIsTaken) {
  // 2^30 * 1 is within 32 bits.
  write_index(testing::index_file("1073741824", "", "6", twenty_four_entries()));
  // Entry 1 is the furthest this block size allows: K1C, entry 2, would start at 2^31, one past
  // the largest int32_t.
  const std::optional<BlockStart> start = start_for("K1B");
  ASSERT_TRUE(start.has_value());
  EXPECT_EQ(start->position, 1073741824);
  EXPECT_EQ(start->block_size, 1073741824);
  // The ten digits of the block size run on into the entry count, which
  // reads 24: entry 1 (K1B) is within it.
  EXPECT_EQ(parse_index_header(
                testing::index_file("1073741824", "", "6", "").data()).entry_count, 24);
}

}  // namespace
}  // namespace talven
