// Following a server's redirect: the address its Location names and
// whether a request goes on there.  Text functions only: both HTTP
// clients (http_wire.h) follow redirects through `follow_redirect`, so the
// rule is one and the same on every system: a redirect stays on the host
// asked unless the caller lets it go to others, never goes from https to
// http, and ends after kMaxRedirects.
#ifndef TALVEN_TOOLS_UPDATE_REDIRECT_H_
#define TALVEN_TOOLS_UPDATE_REDIRECT_H_

#include <string>
#include <string_view>

namespace talven::tools {

// The most redirects one request follows.
constexpr int kMaxRedirects = 5;

// True for the statuses that send the client elsewhere with a Location:
// 301, 302, 303, 307 and 308.
bool is_redirect_status(int status);

// The absolute address that `reference` (a Location's value, blanks at
// its ends ignored) names when read against the absolute address `base`,
// as a browser reads a link on a page: an address with a scheme stands
// for itself, "//host/path" keeps the base's scheme, "/path" its server,
// and any other path is read from the base's directory, with "." and ".."
// taken away.  The scheme comes out in small letters; a fragment
// ("#...") is dropped.  Returns "" when `base` has no scheme.
std::string resolve_reference(std::string_view base, std::string_view reference);

struct RedirectStep {
  std::string url;    // where the request goes on; "" when it does not
  std::string error;  // when it does not: why, as "redirected to URL, ..."
};

// The host an absolute address names, in small letters, without a user
// or a port ("data.example" for "https://u@Data.Example:8443/x"); "" for
// an address without one.
std::string host_of(std::string_view url);

// Where a request to `from` that has already followed `followed` redirects
// goes on after an answer whose Location is `location`: to the address it
// names (resolve_reference), when that is an http:// or https:// one,
// fewer than kMaxRedirects were followed, it does not go from https to
// http, and it is on the same host as `from` (host_of) or `other_hosts`
// lets it go elsewhere.  Otherwise `error` says which rule stopped it.
RedirectStep follow_redirect(std::string_view from, std::string_view location, int followed,
                             bool other_hosts = false);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_UPDATE_REDIRECT_H_
