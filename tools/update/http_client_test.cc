// The size limit of a download at its boundary, against a download site on
// 127.0.0.1: a file announced at its limit comes whole, one announced a
// byte past it is refused before its first byte (the site sends it 2 bytes
// a second, so a refusal left to the body would hand bytes on first).
#include "update/http_client.h"

#include <gtest/gtest.h>

#include <string>

#include "fixtures/test_site.h"

namespace talven::tools {
namespace {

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
