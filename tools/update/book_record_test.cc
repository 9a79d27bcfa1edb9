// The records an update keeps in the cache, read back as they were
// written, whatever their values hold.
#include "update/book_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/installation.h"
#include "system/real_system.h"
#include "update/update.h"

namespace talven::tools {
namespace {

BookRecord record_of(const std::string& book, int sources) {
  BookRecord record;
  record.book = book;
  for (int i = 0; i < sources; ++i) {
    const std::string name = "l_am_" + std::to_string(i) + ".zip";
    // An ETag with a tab and a line feed in it, as a server may send.
    record.sources.push_back({"daily/" + name, name,
                              {"http://127.0.0.1:1/daily/" + name, "\"a\tb\nc\"",
                               "Mon, 08 Jan 2024 00:00:00 GMT", 1704672000 + i, 1000 + i}});
  }
  // The book's own files, as the imports write them.
  const std::vector<std::string> names = book_file_names(book);
  record.files = {{names[0], 2220, -4639483174745060597, 0x8f20e1cc67c8e47fu}};
  if (names.size() > 1) record.files.push_back({names[1], -1, 0, 0});
  record.records = 30;
  record.switched = 1798180825;
  return record;
}

void expect_same(const BookRecord& a, const BookRecord& b) {
  EXPECT_EQ(a.book, b.book);
  ASSERT_EQ(a.sources.size(), b.sources.size());
  for (size_t i = 0; i < a.sources.size(); ++i) {
    const FileStamp& x = a.sources[i].stamp;
    const FileStamp& y = b.sources[i].stamp;
    EXPECT_EQ(a.sources[i].path, b.sources[i].path);
    EXPECT_EQ(a.sources[i].name, b.sources[i].name);
    EXPECT_EQ(x.last_modified, y.last_modified);
    EXPECT_EQ(x.url, y.url);
    EXPECT_EQ(x.modified, y.modified);
    EXPECT_EQ(x.size, y.size);
  }
  EXPECT_EQ(a.files, b.files);
  EXPECT_EQ(a.records, b.records);
  EXPECT_EQ(a.switched, b.switched);
}

TEST(BookRecord, ReadBackAsWritten) {
  RealSystem system;
  testing::TempDir dir;
  DownloadCache cache(system, dir.path);
  std::string error;
  // Eight downloads, as a whole week makes: more than one line of a record
  // file holds.
  const BookRecord us = record_of("us", 8);
  const BookRecord canada = record_of("canada", 1);
  ASSERT_TRUE(write_book_record(cache, us, &error)) << error;
  ASSERT_TRUE(write_book_record(cache, canada, &error)) << error;
  BookRecord newer = record_of("us", 2);
  newer.switched += 86400;
  ASSERT_TRUE(write_book_record(cache, newer, &error)) << error;
  std::vector<BookRecord> read = read_book_records(cache);
  ASSERT_EQ(read.size(), 2u);
  expect_same(read[0], newer);
  expect_same(read[1], canada);
  // The values went in as one field each: the ETag's tab and line feed
  // became spaces.
  EXPECT_EQ(read[0].sources[0].stamp.etag, "\"a b c\"");

  // The files each refused or failed import was given wait with the run's
  // words on them.
  RunRecord run{1798180825,
                RunRecord::Result::kRefused,
                {std::string(600, 'x'), "US callbook: refused\ttoo small"},
                {{"us", RunRecord::Result::kRefused, newer.sources,
                  "no option lets them through,\tso every update refuses them again"},
                 {"canada", RunRecord::Result::kFailed, canada.sources, "the next update tries"}}};
  ASSERT_TRUE(write_run_record(cache, run, &error)) << error;
  const std::optional<RunRecord> last = read_run_record(cache);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->ended, run.ended);
  EXPECT_EQ(last->result, RunRecord::Result::kRefused);
  EXPECT_EQ(last->messages, (std::vector<std::string>{std::string(600, 'x'),
                                                      "US callbook: refused too small"}));
  ASSERT_EQ(last->waiting.size(), 2u);
  EXPECT_EQ(last->waiting[0].book, "us");
  EXPECT_EQ(last->waiting[0].result, RunRecord::Result::kRefused);
  EXPECT_EQ(last->waiting[0].fate, "no option lets them through, so every update refuses them again");
  // As the applied record reads them back, their ETags' tabs made spaces.
  EXPECT_TRUE(same_sources(last->waiting[0].sources, read[0].sources));
  EXPECT_EQ(last->waiting[1].book, "canada");
  EXPECT_EQ(last->waiting[1].result, RunRecord::Result::kFailed);
  EXPECT_TRUE(same_sources(last->waiting[1].sources, read[1].sources));

  // Files of a book whose waiting line is not before them, and a waiting
  // line of a run that succeeded, tell nothing.
  const std::optional<RunRecord> stray = parse_run_record(
      "ended\t1\nresult\tfailed\n"
      "waits\tus\tcomplete/l_amat.zip\tl_amat.zip\t\t\t1\t2\tu\n"
      "waiting\tus\tsucceeded\tnothing\n"
      "waiting\tcanada\tfailed\tthe next update tries\n"
      "waits\tus\tcomplete/l_amat.zip\tl_amat.zip\t\t\t1\t2\tu\n");
  ASSERT_TRUE(stray);
  ASSERT_EQ(stray->waiting.size(), 1u);
  EXPECT_EQ(stray->waiting[0].book, "canada");
  EXPECT_TRUE(stray->waiting[0].sources.empty());
}

// A record of another form (an older talven-book's "BOOK<tab>SIGNATURE"
// lines), or one that lacks its parts, is taken as none, so the book is
// imported once more and recorded anew.
TEST(BookRecord, WhatIsNotARecordIsNone) {
  RealSystem system;
  const char* texts[] = {
      "us\tl_amat.zip \"6e0-1\" 1704585600 1760 l_am_mon.zip \"1f5-1\" 1704672000 501\n",
      "book\tus\t1798180825\t30\n",  // no sources, no files
      "book\tus\t1798180825\t30\nsource\tus\tcomplete/l_amat.zip\tl_amat.zip\t\t\t1\t2\tu\n",
      // The lines of another book than the one before them.
      ("book\tus\t1798180825\t30\nsource\tcanada\tc\tc.zip\t\t\t1\t2\tu\n"
       "file\tcanada\tDXBOOKS/CANADA.CBK\t1\t2\tff\n"),
      "book\tus\tlater\t30\nsource\tus\tc\tc.zip\t\t\t1\t2\tu\nfile\tus\tX\t1\t2\tff\n",
  };
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    testing::TempDir dir;
    testing::write_file(dir.path + "/applied", text);
    testing::write_file(dir.path + "/last-update", "ended\tsoon\nresult\tsucceeded\n");
    const DownloadCache cache(system, dir.path);
    EXPECT_TRUE(read_book_records(cache).empty());
    EXPECT_FALSE(read_run_record(cache));
  }
}

// What the applied file names is data read back from the cache, which
// others may write: a download is a plain name in the cache, a file one of
// the book's own names below ROOT, and a record of any other names is
// none, so nothing outside the cache or the book is ever looked at.
TEST(BookRecord, NamesOutsideTheCacheOrTheBookAreNone) {
  const std::string us = book_file_names("us")[0];
  const std::string source = "source\tus\tcomplete/l_amat.zip\t";
  const std::string rest = "\tetag\tMon, 08 Jan 2024 00:00:00 GMT\t1704672000\t10\turl\n";
  const std::string file = "file\tus\t";
  const std::string identity = "\t10\t5\tab\n";
  const struct {
    const char* what;
    std::string text;
    bool taken;
  } cases[] = {
      {"as an update writes it", source + "l_amat.zip" + rest + file + us + identity, true},
      {"a file that climbs out of ROOT", source + "l_amat.zip" + rest + file +
                                             "../../../../../../etc/shadow" + identity,
       false},
      {"a file that is not the book's", source + "l_amat.zip" + rest + file + "talven.CFG" +
                                            identity,
       false},
      {"a download outside the cache", source + "../../etc/shadow" + rest + file + us + identity,
       false},
      {"a download by a path in the cache", source + "sub/l_amat.zip" + rest + file + us + identity,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<BookRecord> read = parse_book_records("book\tus\t1\t1\n" + c.text);
    EXPECT_EQ(read.size(), c.taken ? 1u : 0u);
  }
  // A book of another name is none either.
  EXPECT_TRUE(parse_book_records("book\tetc\t1\t1\n" + source + "l_amat.zip" + rest + "file\tetc\t" +
                                 us + identity)
                  .empty());
}

}  // namespace
}  // namespace talven::tools
