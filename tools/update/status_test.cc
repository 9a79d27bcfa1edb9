// The status of an installation from its records, its cache and its books
// alone: no server is asked, nothing is written.
#include "update/status.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/installation.h"
#include "update/update.h"
#include "system/real_system.h"

namespace talven::tools {
namespace {

constexpr int64_t kSunday = 1704585600;  // 2024-01-07 00:00:00 UTC

// Holds `path` (as shown, "daily/l_am_mon.zip") in the cache of `root` as
// a download of the version last modified at `modified`.
SourceFile hold(const std::string& root, const std::string& path, int64_t modified) {
  const std::string name = path.substr(path.rfind('/') + 1);
  const std::string bytes = "the bytes of " + path + " " + std::to_string(modified);
  testing::write_file(root + "/cache/" + name, bytes);
  const FileStamp stamp{"http://127.0.0.1:1/" + path, "\"" + std::to_string(modified) + "\"",
                        "modified at " + std::to_string(modified), modified,
                        static_cast<int64_t>(bytes.size())};
  testing::write_file(root + "/cache/" + name + ".info",
                      "url " + stamp.url + "\netag " + stamp.etag + "\nlast-modified " +
                          stamp.last_modified + "\nmodified " + std::to_string(modified) +
                          "\nsize " + std::to_string(stamp.size) + "\n");
  return {path, name, stamp};
}

TEST(InstallationStatus, FromTheRecordsTheCacheAndTheBooks) {
  RealSystem system;
  testing::TempDir dir;
  const std::string& root = dir.path;
  testing::write_file(root + "/CALLBK/CALLBKC.DAT", "K 3ABC,ONE\n");
  const SourceFile weekly = hold(root, "complete/l_amat.zip", kSunday);
  const SourceFile monday = hold(root, "daily/l_am_mon.zip", kSunday + 86400);
  hold(root, "daily/l_am_sat.zip", kSunday - 86400);  // of the week before

  InstallationStatus status = installation_status(system, root);
  EXPECT_TRUE(status.settings_error.empty()) << status.settings_error;
  ASSERT_EQ(status.books.size(), 1u);
  EXPECT_FALSE(status.books[0].record);
  // Nothing recorded: all that would make the book is newer than it.
  ASSERT_EQ(status.books[0].newer.size(), 2u);
  EXPECT_EQ(status.books[0].newer[1].path, "daily/l_am_mon.zip");
  EXPECT_FALSE(status.last);
  EXPECT_FALSE(status.ok());

  DownloadCache cache(system, root + "/cache");
  std::string error;
  BookRecord record{"us", {weekly}, {}, 1, kSunday};
  for (const std::string& name : book_file_names("us")) {
    record.files.push_back(*identify_file(system, root, name, &error));
  }
  ASSERT_TRUE(write_book_record(cache, record, &error)) << error;
  ASSERT_TRUE(write_run_record(cache, {kSunday, RunRecord::Result::kSucceeded, {}, {}}, &error));
  // Canada's book is shown once an update made it, whatever update.conf
  // says now.
  testing::write_file(root + "/DXBOOKS/CANADA.CBK", "VA3QQQ,ONE\n");
  BookRecord canada{"canada", {{"canada/amateur_delim.zip", "amateur_delim.zip", {}}},
                    {*identify_file(system, root, "DXBOOKS/CANADA.CBK", &error)}, 1, kSunday};
  ASSERT_TRUE(write_book_record(cache, canada, &error)) << error;
  const auto files_before = testing::snapshot_files(root);

  status = installation_status(system, root);
  EXPECT_TRUE(status.ok());
  ASSERT_EQ(status.books.size(), 2u);
  ASSERT_TRUE(status.books[0].record);
  EXPECT_EQ(status.books[0].changed, "");
  ASSERT_EQ(status.books[0].newer.size(), 1u);
  EXPECT_TRUE(same_sources({status.books[0].newer[0]}, {monday}));
  EXPECT_EQ(status.books[1].book, "canada");
  ASSERT_TRUE(status.books[1].record);
  // An update without options takes the US book, not Canada's, which the
  // settings do not ask for.
  EXPECT_TRUE(status.books[0].taken);
  EXPECT_FALSE(status.books[1].taken);
  // Its download is gone from the cache: nothing newer to tell.
  EXPECT_TRUE(status.books[1].newer.empty());
  EXPECT_EQ(testing::snapshot_files(root), files_before);

  EXPECT_FALSE(status.books[0].waiting);

  // A refusal of the very files that would make the book now: its words
  // go with them.  One of other files says nothing of these.
  const RunRecord::Waiting refused{"us", RunRecord::Result::kRefused, {weekly, monday},
                                   "every update refuses them again"};
  for (const auto& [waiting, told] :
       {std::pair{refused, true},
        std::pair{RunRecord::Waiting{"us", RunRecord::Result::kRefused, {weekly}, "x"}, false},
        std::pair{RunRecord::Waiting{"canada", RunRecord::Result::kFailed, {weekly, monday}, "x"},
                  false}}) {
    ASSERT_TRUE(write_run_record(cache, {kSunday, RunRecord::Result::kRefused, {}, {waiting}},
                                 &error));
    status = installation_status(system, root);
    ASSERT_EQ(status.books.size(), 2u);
    EXPECT_EQ(status.books[0].waiting.has_value(), told) << waiting.book;
    if (told) {
      EXPECT_EQ(status.books[0].waiting->fate, refused.fate);
    }
    EXPECT_FALSE(status.books[1].waiting);
  }

  testing::write_file(root + "/CALLBK/CALLBKC.DAT", "K 3ABC,ANOTHER\n");
  testing::write_file(root + "/update.conf", "canada = perhaps\n");
  ASSERT_TRUE(write_run_record(cache, {kSunday, RunRecord::Result::kFailed, {"why"}, {}}, &error));
  status = installation_status(system, root);
  EXPECT_FALSE(status.ok());
  EXPECT_NE(status.settings_error.find("update.conf:1: canada takes yes or no"), std::string::npos)
      << status.settings_error;
  ASSERT_EQ(status.books.size(), 2u);
  EXPECT_EQ(status.books[0].changed, "CALLBK/CALLBKC.DAT holds 15 bytes, not 11");
}

}  // namespace
}  // namespace talven::tools
