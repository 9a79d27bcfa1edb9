// The client against a site on 127.0.0.1: redirects and the words of its
// errors, which are the same on every system.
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

}  // namespace
}  // namespace talven::tools
