#include "update/redirect.h"

#include <gtest/gtest.h>

#include <string>

namespace talven::tools {
namespace {

// Every form a Location may take, read against the address asked for.
TEST(Redirect, ALocationReadAgainstTheAddressAskedFor) {
  const char* base = "http://127.0.0.1:8080/pub/uls/complete/l_amat.zip?x=1";
  const struct {
    const char* location;
    const char* url;
  } cases[] = {
      {"https://mirror.example/uls/l_amat.zip", "https://mirror.example/uls/l_amat.zip"},
      {"HTTP://Mirror.example/a", "http://Mirror.example/a"},
      {"//mirror.example/a/./b/../c", "http://mirror.example/a/c"},
      {"/moved/l_amat.zip", "http://127.0.0.1:8080/moved/l_amat.zip"},
      {"l_amat2.zip", "http://127.0.0.1:8080/pub/uls/complete/l_amat2.zip"},
      {"../moved/complete/l_amat.zip", "http://127.0.0.1:8080/pub/uls/moved/complete/l_amat.zip"},
      {"../../../../../up.zip", "http://127.0.0.1:8080/up.zip"},
      {"./", "http://127.0.0.1:8080/pub/uls/complete/"},
      {"..", "http://127.0.0.1:8080/pub/uls/"},
      {"?y=2", "http://127.0.0.1:8080/pub/uls/complete/l_amat.zip?y=2"},
      {"", "http://127.0.0.1:8080/pub/uls/complete/l_amat.zip?x=1"},
      {"  next.zip#part  ", "http://127.0.0.1:8080/pub/uls/complete/next.zip"},
      {"ftp://127.0.0.1/l_amat.zip", "ftp://127.0.0.1/l_amat.zip"},
      {"file:///etc/passwd", "file:///etc/passwd"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve_reference(base, c.location), c.url) << c.location;
  }
  // A server without a path: the reference is read from "/".
  EXPECT_EQ(resolve_reference("https://host.example", "l_amat.zip"),
            "https://host.example/l_amat.zip");
  EXPECT_EQ(resolve_reference("no scheme/here", "x"), "");
}

// Followed to http and https addresses, at most kMaxRedirects times;
// anything else stops the request with the rule that stopped it.
TEST(Redirect, FollowedToTheWebOnlyAndNotForEver) {
  const std::string from = "https://data.example/pub/l_amat.zip";
  const RedirectStep near = follow_redirect(from, "/other/l_amat.zip", 0);
  EXPECT_EQ(near.url, "https://data.example/other/l_amat.zip");
  EXPECT_EQ(near.error, "");
  EXPECT_EQ(follow_redirect(from, "http://mirror.example/l_amat.zip", kMaxRedirects - 1).url,
            "http://mirror.example/l_amat.zip");

  const RedirectStep fifth = follow_redirect(from, "/again", kMaxRedirects);
  EXPECT_EQ(fifth.url, "");
  EXPECT_EQ(fifth.error, "redirected to https://data.example/again after 5 redirects, the most "
                         "a request follows");
  for (const char* location : {"ftp://data.example/l_amat.zip", "file:///etc/passwd",
                               "mailto:someone@data.example"}) {
    const RedirectStep step = follow_redirect(from, location, 0);
    EXPECT_EQ(step.url, "") << location;
    EXPECT_EQ(step.error, std::string("redirected to \"") + location +
                              "\", which is not an http:// or https:// address");
  }
}

}  // namespace
}  // namespace talven::tools
