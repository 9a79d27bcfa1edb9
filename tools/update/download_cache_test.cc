// Downloads into the cache from a site on 127.0.0.1.
#include "update/download_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/test_site.h"
#include "testing/installation.h"
#include "system/real_system.h"

namespace talven::tools {
namespace {

constexpr int64_t kWednesday = 1704844800;  // 2024-01-10 00:00:00 UTC
constexpr const char* kPath = "daily/l_am_wed.zip";
constexpr const char* kName = "l_am_wed.zip";

// Versions are told apart by their ETags where both have one, else by
// Last-Modified and size; without either they cannot be told apart, and
// are taken for different.
TEST(DownloadCache, SameVersion) {
  const auto stamp = [](const char* etag, const char* last_modified, int64_t size) {
    FileStamp stamp;
    stamp.etag = etag;
    stamp.last_modified = last_modified;
    stamp.size = size;
    return stamp;
  };
  const char* const monday = "Mon, 08 Jan 2024 00:00:00 GMT";
  const char* const tuesday = "Tue, 09 Jan 2024 00:00:00 GMT";
  const struct {
    const char* name;
    FileStamp a, b;
    bool same;
  } cases[] = {
      {"equal ETags", stamp("\"a\"", "", 5), stamp("\"a\"", "", 5), true},
      {"ETags that differ, dates equal", stamp("\"a\"", monday, 5), stamp("\"b\"", monday, 5),
       false},
      {"one ETag, dates and sizes equal", stamp("\"a\"", monday, 5), stamp("", monday, 5), true},
      {"dates equal, sizes differ", stamp("", monday, 5), stamp("", monday, 6), false},
      {"dates equal, a size unknown", stamp("", monday, 5), stamp("", monday, -1), true},
      {"dates differ", stamp("", monday, 5), stamp("", tuesday, 5), false},
      {"no date on one side", stamp("", monday, 5), stamp("", "", 5), false},
      {"nothing to tell them by", stamp("", "", 5), stamp("", "", 5), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(same_version(c.a, c.b), c.same) << c.name;
    EXPECT_EQ(same_version(c.b, c.a), c.same) << c.name << ", the other way";
  }
}

// The cache keeps its records (what update switched in, how its last run
// ended) whole, replaced at once, a line of some 500 bytes too: a whole
// week of files with their ETags, dates and sizes, several times the line
// of a record file.
TEST(DownloadCache, KeepsItsRecordsWhole) {
  RealSystem system;
  testing::TempDir dir;
  DownloadCache cache(system, dir.path + "/cache");
  std::string error;
  ASSERT_TRUE(cache.lock(&error)) << error;
  std::string week = "l_amat.zip \"1b2c3d4e-5f60718293a4b\" 1704585600 184467440";
  for (const char* day : {"sun", "mon", "tue", "wed", "thu", "fri", "sat"}) {
    week += std::string(" l_am_") + day + ".zip \"5a1f-60e7b3c2d1f40\" 1704844800 1048576";
  }
  ASSERT_GT(week.size(), 400u);
  EXPECT_EQ(cache.read_record("applied"), "");
  ASSERT_TRUE(cache.write_record("applied", "us\t" + week + "\r\ncanada\t-\n", &error)) << error;
  EXPECT_EQ(cache.read_record("applied"), "us\t" + week + "\ncanada\t-\n");
  ASSERT_TRUE(cache.write_record("applied", "us\t-\n", &error)) << error;
  EXPECT_EQ(cache.read_record("applied"), "us\t-\n");
  // Nothing is left beside it.
  EXPECT_EQ(testing::snapshot_files(dir.path + "/cache").size(), 2u);  // .lock and applied
}

// A site on 127.0.0.1 serving one daily file, probed as an update does,
// and a locked cache beside it.
struct OneFile {
  testing::TempDir dir;
  test_site::TestSite site{dir.path};
  HttpClient http{HttpLimits{.connect_seconds = 5, .stall_seconds = 3}};
  RealSystem system;
  DownloadCache cache{system, dir.path + "/cache"};
  std::string served;
  FileStamp remote;

  // Returns false, having failed the test, when the site cannot serve.
  bool start() {
    EXPECT_TRUE(site.running());
    if (!site.running()) return false;
    site.put(kPath, test_site::uls_zip(dir.path, 'E', 400), kWednesday);
    served = site.served(kPath);
    HttpRequest probe;
    probe.url = site.base() + kPath;
    probe.head_only = true;
    const HttpResult head = http.fetch(probe, {});
    EXPECT_TRUE(head.ok) << head.error;
    remote = FileStamp{probe.url, head.head.etag, head.head.last_modified, head.head.modified,
                       head.head.length};
    std::string error;
    EXPECT_TRUE(cache.lock(&error)) << error;
    site.requests();
    return head.ok && !served.empty() && error.empty();
  }
};

// A download cut short is taken up again by the next one, whether the
// server sends the rest (206) or ignores the range and sends the whole
// file again (200): either way the file held is the server's, and the
// progress shown ends at 100 %, counting the bytes of the file once.
TEST(DownloadCache, TakesUpADownloadCutShort) {
  if (test_site::python()[0] == '\0') GTEST_SKIP() << "no python3 for the test site";
  if (!http_support()) GTEST_SKIP() << http_support_hint();
  struct Case {
    const char* name;
    const char* fault;  // of the second request
    const char* status;
    Download::How how;
  };
  const Case cases[] = {
      {"the server sends the rest", "", "206", Download::How::kResumed},
      {"the server ignores the range", "whole", "200", Download::How::kFetched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OneFile one;
    ASSERT_TRUE(one.start());
    Progress progress;
    progress.enabled = true;  // `shown` is kept only while it is
    one.site.fault(kPath, "cut");
    progress.start(std::string("fetching ") + kPath);
    const Download cut = one.cache.download(one.http, kName, one.remote, progress);
    progress.finish();
    ASSERT_FALSE(cut.ok);
    EXPECT_NE(cut.error.find("for the next update to resume"), std::string::npos) << cut.error;

    one.site.fault(kPath, c.fault);
    one.site.requests();
    progress.start(std::string("fetching ") + kPath);
    const Download again = one.cache.download(one.http, kName, one.remote, progress);
    EXPECT_EQ(progress.shown, 100);
    progress.finish();
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(again.how, c.how);
    EXPECT_EQ(testing::read_file(one.cache.path(kName)), one.served);
    const auto requests = one.site.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].substr(0, requests[0].rfind(' ')),
              std::string("GET /") + kPath + " " + c.status);
  }
}

// Only a part that is shorter than the file, and of the server's version,
// is resumed; any other part is fetched anew.  A part as long as the file
// is left by a run that ended before its rename: asking for the bytes past
// its end would get "nothing there" (416) and fail every update.
TEST(DownloadCache, ResumesOnlyAShortPartOfTheSameVersion) {
  if (test_site::python()[0] == '\0') GTEST_SKIP() << "no python3 for the test site";
  if (!http_support()) GTEST_SKIP() << http_support_hint();
  struct Case {
    const char* name;
    int64_t part_bytes;  // of the served file; -1: as many as it holds
    bool same_version;
    const char* request;  // after "GET /PATH "
    Download::How how;
  };
  const Case cases[] = {
      {"a short part", 1000, true, "206 bytes=1000-", Download::How::kResumed},
      {"a part as long as the file", -1, true, "200 -", Download::How::kFetched},
      {"a short part of another version", 1000, false, "200 -", Download::How::kFetched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OneFile one;
    ASSERT_TRUE(one.start());
    const size_t bytes = c.part_bytes < 0 ? one.served.size() : static_cast<size_t>(c.part_bytes);
    ASSERT_LT(size_t{1000}, one.served.size());
    const std::string part = one.cache.path(std::string(".") + kName + ".part");
    testing::write_file(part, one.served.substr(0, bytes));
    const std::string etag = c.same_version ? one.remote.etag : "\"another\"";
    testing::write_file(part + ".info", "url " + one.remote.url + "\netag " + etag +
                                            "\nlast-modified " + one.remote.last_modified +
                                            "\nmodified " + std::to_string(one.remote.modified) +
                                            "\nsize " + std::to_string(one.remote.size) + "\n");
    Progress progress;
    const Download got = one.cache.download(one.http, kName, one.remote, progress);
    ASSERT_TRUE(got.ok) << got.error;
    EXPECT_EQ(got.how, c.how);
    EXPECT_EQ(testing::read_file(one.cache.path(kName)), one.served);
    EXPECT_EQ(one.site.requests(), std::vector<std::string>{std::string("GET /") + kPath + " " +
                                                            c.request});
  }
}

}  // namespace
}  // namespace talven::tools
