// The client against a site on 127.0.0.1: redirects, the words of its
// errors, which are the same on every system, and the size limit.
#include "update/http_client.h"

#include <gtest/gtest.h>

#include <string>

#include "fixtures/test_site.h"
#include "testing/installation.h"

namespace talven::tools {
namespace {

constexpr int64_t kSunday = 1704585600;  // 2024-01-07 00:00:00 UTC
constexpr const char* kPath = "complete/l_amat.zip";

struct Got {
  HttpResult result;
  std::string body;
};

Got fetch(const std::string& url, bool head_only = false, bool other_hosts = false) {
  HttpLimits limits;
  limits.connect_seconds = 5;
  limits.stall_seconds = 5;
  limits.follow_other_hosts = other_hosts;
  HttpClient client(limits);
  HttpRequest request;
  request.url = url;
  request.head_only = head_only;
  Got got;
  got.result = client.fetch(request, [&got](const HttpHead&, std::string_view bytes) {
    got.body += bytes;
    return true;
  });
  return got;
}

// A redirect is followed with the request as it was (a relative Location
// read against the address asked for), and the result names where it
// went; one that goes round for ever, away from http and https, or to
// another host (unless that is let), ends the request with the rule that
// stopped it, having fetched nothing.
TEST(HttpClient, RedirectsAreFollowedByOneRule) {
  if (test_site::python()[0] == '\0') GTEST_SKIP() << "no python3 for the test site";
  if (!http_support()) GTEST_SKIP() << http_support_hint();
  testing::TempDir dir;
  test_site::TestSite site(dir.path);
  ASSERT_TRUE(site.running());
  site.put(kPath, "the weekly file", kSunday);
  const std::string url = site.base() + kPath;

  site.fault(kPath, "redirect");
  for (const bool head_only : {false, true}) {
    SCOPED_TRACE(head_only ? "HEAD" : "GET");
    const Got moved = fetch(url, head_only);
    EXPECT_TRUE(moved.result.ok) << moved.result.error;
    EXPECT_EQ(moved.result.head.status, 200);
    EXPECT_EQ(moved.result.head.length, 15);
    EXPECT_EQ(moved.body, head_only ? "" : "the weekly file");
    const std::string method = head_only ? "HEAD" : "GET";
    EXPECT_EQ(site.requests(),
              (std::vector<std::string>{method + " /" + kPath + " 302 -",
                                        method + " /moved/" + kPath + " 200 -"}));
    EXPECT_EQ(moved.result.redirected, std::vector<std::string>{site.base() + "moved/" + kPath});
  }
  // The same server by another name is another host: followed only when
  // that is let, and then named.
  site.fault(kPath, "elsewhere");
  const std::string port = site.base().substr(site.base().rfind(':') + 1);
  const std::string elsewhere = "http://localhost:" + port.substr(0, port.size() - 1) + "/moved/" +
                                kPath;
  const Got let = fetch(url, false, true);
  EXPECT_TRUE(let.result.ok) << let.result.error;
  EXPECT_EQ(let.body, "the weekly file");
  EXPECT_EQ(let.result.redirected, std::vector<std::string>{elsewhere});
  EXPECT_EQ(site.requests(), (std::vector<std::string>{"GET /" + std::string(kPath) + " 302 -",
                                                       "GET /moved/" + std::string(kPath) +
                                                           " 200 -"}));

  const struct {
    const char* fault;
    std::string error;
    size_t requests;
  } stopped[] = {
      {"loop", "GET " + url + ": redirected to " + url + " after 5 redirects, the most a request "
               "follows", 6},
      {"ftp", "GET " + url + ": redirected to \"ftp://127.0.0.1/" + kPath +
              "\", which is not an http:// or https:// address", 1},
      {"elsewhere", "GET " + url + ": redirected to " + elsewhere + ", on another host than "
                    "127.0.0.1, which a download follows only with update --follow-other-hosts",
       1},
  };
  for (const auto& c : stopped) {
    SCOPED_TRACE(c.fault);
    site.fault(kPath, c.fault);
    const Got got = fetch(url);
    EXPECT_FALSE(got.result.ok);
    EXPECT_EQ(got.result.error, c.error);
    EXPECT_EQ(got.result.head.status, 302);
    EXPECT_EQ(got.body, "");
    EXPECT_EQ(site.requests().size(), c.requests);
  }
}

// The answers a request is refused with, in the same words on every
// system.
TEST(HttpClient, RefusalsInTheSameWordsEverywhere) {
  if (test_site::python()[0] == '\0') GTEST_SKIP() << "no python3 for the test site";
  if (!http_support()) GTEST_SKIP() << http_support_hint();
  testing::TempDir dir;
  test_site::TestSite site(dir.path);
  ASSERT_TRUE(site.running());
  const Got missing = fetch(site.base() + "daily/l_am_mon.zip");
  EXPECT_FALSE(missing.result.ok);
  EXPECT_EQ(missing.result.head.status, 404);
  EXPECT_EQ(missing.result.error, "GET " + site.base() + "daily/l_am_mon.zip: the server answered 404");
  site.stop();
  // Nothing listens there now.
  const Got gone = fetch(site.base() + kPath, true);
  EXPECT_FALSE(gone.result.ok);
  EXPECT_EQ(gone.result.error.rfind("HEAD " + site.base() + kPath + ": cannot connect to the server", 0),
            0u)
      << gone.result.error;
}

// The size limit of a download at its boundary: a file announced at its
// limit comes whole, one announced a byte past it is refused before its
// first byte (the site sends it 2 bytes a second, so a refusal left to the
// body would hand bytes on first).
TEST(SizeLimit, IsTheAnnouncedSizeTimesTheFactorUpToTheMost) {
  const HttpLimits limits{.max_bytes = 100, .size_factor = 2};
  const struct {
    int64_t announced, limit;
  } cases[] = {{-1, 100}, {0, 0}, {49, 98}, {50, 100}, {51, 100}, {int64_t{1} << 62, 100}};
  for (const auto& c : cases) {
    EXPECT_EQ(size_limit(limits, c.announced), c.limit) << c.announced;
  }
}

TEST(HttpClient, AFileAtItsSizeLimitComesAndOneBytePastItIsRefusedAtTheHeader) {
  if (test_site::python()[0] == '\0') GTEST_SKIP() << "no python3 for the test site";
  if (!http_support()) GTEST_SKIP() << http_support_hint();
  testing::TempDir dir;
  test_site::TestSite site(dir.path);
  ASSERT_TRUE(site.running());
  const std::string file(100, 'x');
  site.put("f.zip", file, 1704585600);
  const struct {
    const char* name;
    int64_t max_bytes;
    int64_t announced;  // the size an earlier answer gave, -1 none
    bool ok;
  } cases[] = {
      {"announced at the most bytes", 100, -1, true},
      {"announced a byte past the most bytes", 99, -1, false},
      {"twice the size held, exactly", 1000, 50, true},
      {"a byte past twice the size held", 1000, 49, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site.fault("f.zip", c.ok ? "" : "trickle");
    HttpClient http(HttpLimits{.connect_seconds = 5, .stall_seconds = 3, .max_bytes = c.max_bytes});
    HttpRequest request;
    request.url = site.base() + "f.zip";
    request.announced = c.announced;
    std::string got;
    const HttpResult result = http.fetch(request, [&](const HttpHead&, std::string_view bytes) {
      got += bytes;
      return true;
    });
    EXPECT_EQ(result.ok, c.ok) << result.error;
    EXPECT_EQ(result.too_big, !c.ok) << result.error;
    EXPECT_EQ(got, c.ok ? file : "");
    if (!c.ok) {
      EXPECT_NE(result.error.find("the server announces 100 bytes, more than its size limit of "),
                std::string::npos)
          << result.error;
    }
  }
}

}  // namespace
}  // namespace talven::tools
