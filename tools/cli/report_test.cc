// How a command shows what a write ended in: the table and the skipped
// lines, each refusal with the way past it in the command's own words, and
// what was written only when the write is ok.
#include "cli/report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace talven::tools {
namespace {

struct Printed {
  std::string out;
  std::string err;
};

Printed printed(const Outcome& outcome, const ReportStyle& style) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  print_outcome(outcome, style);
  Printed p;
  p.err = ::testing::internal::GetCapturedStderr();
  p.out = ::testing::internal::GetCapturedStdout();
  return p;
}

TEST(PrintOutcome, TheFirstHundredSkippedLinesAreListedAndTheRestCounted) {
  const struct {
    int64_t lines;
    std::string tail;  // the last line printed
  } cases[] = {
      {0, "  records written                                                 7\n"},
      {1, "refused: list.txt:2: why 1\n"},
      {100, "refused: list.txt:101: why 100\n"},
      {1234, "refused: 1,134 more rows not listed\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    Outcome outcome;
    outcome.counts = {{"rows read", 1234567}, {"records written", 7}};
    outcome.skipped_what = "refused";
    outcome.skipped_noun = "rows";
    for (int64_t i = 1; i <= c.lines; ++i) {
      outcome.skipped.add("list.txt", i + 1, "why " + std::to_string(i));
    }
    EXPECT_EQ(outcome.skipped.count, c.lines);
    EXPECT_EQ(outcome.skipped.listed.size(), std::min<size_t>(100, static_cast<size_t>(c.lines)));
    const Printed p = printed(outcome, {"import-ised", "import-ised", "left", ""});
    EXPECT_EQ(p.err.rfind("talven-book import-ised:\n"
                          "  rows read                                               1,234,567\n",
                          0),
              0u)
        << p.err;
    EXPECT_EQ(p.err.substr(p.err.size() - c.tail.size()), c.tail);
    const size_t lines = std::count(p.err.begin(), p.err.end(), '\n');
    EXPECT_EQ(lines, 3 + outcome.skipped.listed.size() + (c.lines > 100 ? 1 : 0));
  }
}

TEST(PrintOutcome, RefusalsNameTheWayPastInTheCommandsWords) {
  const struct {
    Refusal::Kind kind;
    const char* message;
    Override override;
    const char* update_command;  // "": the command's own options
    const char* err;
  } cases[] = {
      {Refusal::Kind::kShrink, "B: too small", Override::kAllowShrink, "",
       "B: too small (--allow-shrink replaces the book all the same, for records that were "
       "really removed)\ntalven-book import-uls: the book was left as it is\n"},
      {Refusal::Kind::kShrink, "B: too small", Override::kAllowShrink,
       "talven-book update '/srv/my calls' --source http://m.invalid/",
       "B: too small; talven-book update '/srv/my calls' --source http://m.invalid/ --allow-shrink replaces the book all "
       "the same, for records that were really removed\n"
       "talven-book import-uls: the book was left as it is\n"},
      {Refusal::Kind::kDuplicate, "us.txt:2: twice", Override::kAllowDuplicates, "",
       "us.txt:2: twice (--allow-duplicates keeps both, the first given first)\n"
       "talven-book import-uls: the book was left as it is\n"},
      // update has no option that keeps duplicates.
      {Refusal::Kind::kDuplicate, "us.txt:2: twice", Override::kAllowDuplicates,
       "talven-book update /srv",
       "us.txt:2: twice\ntalven-book import-uls: the book was left as it is\n"},
      {Refusal::Kind::kMalformed, "HD.dat: 12 of 100 lines are malformed", Override::kNone, "",
       "HD.dat: 12 of 100 lines are malformed\n"
       "talven-book import-uls: the book was left as it is\n"},
      {Refusal::Kind::kSource, "x.zip: not a zip", Override::kNone, "",
       "talven-book import-uls: x.zip: not a zip\n"
       "talven-book import-uls: the book was left as it is\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Outcome outcome;
    outcome.refuse(c.kind, c.message, c.override);
    outcome.written = {"never shown"};
    const Printed p = printed(outcome, {.subcommand = "import-uls", .table = "import-uls",
                                        .closing = "the book was left as it is",
                                        .update_command = c.update_command});
    EXPECT_EQ(p.err, c.err);
    EXPECT_EQ(p.out, "");
  }
  Outcome failed;
  failed.fail("cannot write X: No space left on device");
  failed.fail("nothing was switched in: the installation is as it was");
  const Printed p = printed(failed, {.subcommand = "build"});
  EXPECT_EQ(p.err, "cannot write X: No space left on device\n"
                   "nothing was switched in: the installation is as it was\n");
  Outcome ok;
  ok.written = {"R/CALLBK/CALLBKC.DAT", "R/CALLBK/CALLBKC.IDX"};
  ok.block_size = 4096;
  ok.entry_count = 3;
  ok.notes = {"switched by two renames"};
  const Printed done = printed(ok, {.subcommand = "build"});
  EXPECT_EQ(done.err, "");
  EXPECT_EQ(done.out, "wrote R/CALLBK/CALLBKC.DAT\nwrote R/CALLBK/CALLBKC.IDX\n"
                      "block size 4096, 3 index entries\nnote: switched by two renames\n");
}

}  // namespace
}  // namespace talven::tools
