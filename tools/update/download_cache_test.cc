// Downloads into the cache from a site on 127.0.0.1.
#include "update/download_cache.h"

#include <gtest/gtest.h>

#include <string>

#include "fixtures/test_site.h"
#include "testing/installation.h"

namespace talven::tools {
namespace {

constexpr int64_t kWednesday = 1704844800;  // 2024-01-10 00:00:00 UTC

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
    testing::TempDir dir;
    test_site::TestSite site(dir.path);
    ASSERT_TRUE(site.running());
    const std::string path = "daily/l_am_wed.zip";
    site.put(path, test_site::uls_zip(dir.path, 'E', 400), kWednesday);
    const std::string served = site.served(path);
    ASSERT_FALSE(served.empty());

    HttpLimits limits;
    limits.connect_seconds = 5;
    limits.stall_seconds = 3;
    HttpClient http(limits);
    HttpRequest probe;
    probe.url = site.base() + path;
    probe.head_only = true;
    const HttpResult head = http.fetch(probe, {});
    ASSERT_TRUE(head.ok) << head.error;
    const FileStamp remote{probe.url, head.head.etag, head.head.last_modified,
                           head.head.modified, head.head.length};

    DownloadCache cache(dir.path + "/cache");
    std::string error;
    ASSERT_TRUE(cache.lock(&error)) << error;
    Progress progress;
    progress.enabled = true;  // `shown` is kept only while it is
    site.fault(path, "cut");
    progress.start("fetching " + path);
    const Download cut = cache.download(http, "l_am_wed.zip", remote, progress);
    progress.finish();
    ASSERT_FALSE(cut.ok);
    EXPECT_NE(cut.error.find("for the next update to resume"), std::string::npos) << cut.error;

    site.fault(path, c.fault);
    site.requests();
    progress.start("fetching " + path);
    const Download again = cache.download(http, "l_am_wed.zip", remote, progress);
    EXPECT_EQ(progress.shown, 100);
    progress.finish();
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(again.how, c.how);
    EXPECT_EQ(testing::read_file(cache.path("l_am_wed.zip")), served);
    const auto requests = site.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].substr(0, requests[0].rfind(' ')), "GET /" + path + " " + c.status);
  }
}

}  // namespace
}  // namespace talven::tools
