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

// Followed to http and https addresses on the host asked, at most
// kMaxRedirects times, never from https to http, to another host only
// where that is let; anything else stops the request with the rule that
// stopped it.
TEST(Redirect, FollowedToTheSameHostOnTheWebOnlyAndNotForEver) {
  const std::string from = "https://data.example/pub/l_amat.zip";
  const struct {
    const char* location;
    int followed;
    bool other_hosts;
    std::string url;    // where it goes on, or
    std::string error;  // why not
  } cases[] = {
      {"/other/l_amat.zip", 0, false, "https://data.example/other/l_amat.zip", ""},
      {"https://DATA.example:8443/x.zip", kMaxRedirects - 1, false,
       "https://DATA.example:8443/x.zip", ""},
      {"/again", kMaxRedirects, false, "",
       "redirected to https://data.example/again after 5 redirects, the most a request follows"},
      {"https://mirror.example/l_amat.zip", 0, false, "",
       "redirected to https://mirror.example/l_amat.zip, on another host than data.example, "
       "which a download follows only with update --follow-other-hosts"},
      {"https://mirror.example/l_amat.zip", 0, true, "https://mirror.example/l_amat.zip", ""},
      {"http://data.example/pub/l_amat.zip", 0, true, "",
       "redirected to http://data.example/pub/l_amat.zip, from https to http, which a download "
       "never follows: what came over it could not be told from what the server sent"},
      {"//mirror.example/l_amat.zip", 0, true, "https://mirror.example/l_amat.zip", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    const RedirectStep step = follow_redirect(from, c.location, c.followed, c.other_hosts);
    EXPECT_EQ(step.url, c.url);
    EXPECT_EQ(step.error, c.error);
  }
  // From http, on to https is no downgrade.
  EXPECT_EQ(follow_redirect("http://data.example/a", "https://data.example/a", 0).url,
            "https://data.example/a");
  for (const char* location : {"ftp://data.example/l_amat.zip", "file:///etc/passwd",
                               "mailto:someone@data.example"}) {
    const RedirectStep step = follow_redirect(from, location, 0, true);
    EXPECT_EQ(step.url, "") << location;
    EXPECT_EQ(step.error, std::string("redirected to \"") + location +
                              "\", which is not an http:// or https:// address");
  }
  EXPECT_EQ(host_of("https://u:p@Data.Example:8443/x"), "data.example");
  EXPECT_EQ(host_of("http://[::1]:80/x"), "[::1]");
}

}  // namespace
}  // namespace talven::tools
