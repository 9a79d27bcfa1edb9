// The floors at their edges: a bad file passes them only with more than
// 10 bad lines that are also more than 1 % of its lines, and a new book is
// refused only below 90 % of the records of the book it replaces.
#include "book/floors.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace talven::tools {
namespace {

TEST(Floors, MalformedLinesPassTheFloorAboveTenAndAboveOnePercent) {
  const struct {
    int64_t bad;
    int64_t total;
    bool past;
  } cases[] = {
      {10, 10, false},      // every line, but not more than 10
      {11, 11, true},
      {11, 1100, false},    // exactly 1 %
      {11, 1099, true},
      {12, 1200, false},
      {13, 1200, true},
      {0, 0, false},
      {1000, 100000, false},
      {1001, 100000, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(past_floor(c.bad, c.total), c.past) << c.bad << " of " << c.total;
  }
}

TEST(Floors, AFileWithoutAWellFormedLineIsRefusedWhereItMustHoldSome) {
  const struct {
    const char* name;
    FileTally file;
    const char* refusal;  // nullptr: none
  } cases[] = {
      {"empty dump file", {.name = "HD.dat"}, "HD.dat: no well-formed line in 0 lines"},
      {"every line malformed", {.name = "HD.dat", .lines = 3, .malformed = 3},
       "HD.dat: no well-formed line in 3 lines"},
      {"one line well formed", {.name = "HD.dat", .lines = 3, .malformed = 2}, nullptr},
      {"empty daily file", {.name = "l_am_mon.zip:HD.dat", .needs_lines = false}, nullptr},
      {"daily file past the floor",
       {.name = "l_am_mon.zip:HD.dat", .lines = 11, .malformed = 11, .needs_lines = false},
       "l_am_mon.zip:HD.dat: 11 of 11 lines are malformed, more than 1 %"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Refusal> refusals;
    tally_refusals({c.file}, refusals);
    if (c.refusal == nullptr) {
      EXPECT_TRUE(refusals.empty()) << refusals.front().message;
    } else {
      ASSERT_EQ(refusals.size(), 1u);
      EXPECT_EQ(refusals[0].kind, Refusal::Kind::kMalformed);
      // No override lets a damaged file through.
      EXPECT_EQ(refusals[0].override, Override::kNone);
      EXPECT_EQ(refusals[0].message.rfind(c.refusal, 0), 0u) << refusals[0].message;
    }
  }
}

TEST(Floors, ABookMayShrinkToNinetyPercent) {
  const struct {
    int64_t old_records;
    int64_t new_records;
    bool allow_shrink;
    bool refused;
  } cases[] = {
      {100, 90, false, false},   // exactly 90 %
      {100, 89, false, true},
      {1000, 900, false, false},
      {1000, 899, false, true},
      {10, 9, false, false},
      {10, 8, false, true},
      {100, 0, false, true},
      {100, 0, true, false},     // told the records were removed
      {0, 0, false, false},      // no book before
      {90, 100, false, false},   // grows
      {1500000, 1350000, false, false},
      {1500000, 1349999, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.old_records) + " to " + std::to_string(c.new_records));
    const std::optional<Refusal> refusal =
        shrink_refusal("CALLBK/CALLBKC.DAT", c.old_records, c.new_records, c.allow_shrink);
    EXPECT_EQ(refusal.has_value(), c.refused) << (refusal ? refusal->message : "");
    if (refusal) {
      EXPECT_EQ(refusal->kind, Refusal::Kind::kShrink);
      EXPECT_EQ(refusal->message.rfind("CALLBK/CALLBKC.DAT: the new book would hold ", 0), 0u)
          << refusal->message;
      // The way past it is the override's, which each command words.
      EXPECT_EQ(refusal->override, Override::kAllowShrink);
    }
  }
}

}  // namespace
}  // namespace talven::tools
