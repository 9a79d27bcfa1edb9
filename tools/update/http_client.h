// Requests over HTTP and HTTPS, for fetching the public licence files.
//
// Requests go through the system's HTTP library (http_wire.h): libcurl on
// POSIX systems where the build found it (Debian's libcurl4-openssl-dev),
// WinHTTP on Windows, which every Windows has.  A POSIX build without
// libcurl has `http_support()` false, and every request fails with
// `http_support_hint()`.  Only http and https are spoken; a redirect is
// followed as redirect.h says, the same on every system.  HTTPS servers
// are checked against the system's certificates (on Windows its
// certificate store), and the proxies are the user's: those named in the
// usual environment variables (https_proxy, no_proxy, ...) on POSIX
// systems, the system's proxy settings on Windows.  Every request is
// bounded, so a dead, hanging, slow or endless server cannot hold the tool
// or fill its disk: a connection that is not made within the connect
// limit, a transfer slower than the low-speed limit for the stall limit
// (the answer's header included), and every request once the client's
// whole time limit has passed end with an error; so does a body that
// grows past its size limit, which is refused before its first byte when
// the header announces more.  The errors are the same words on every
// system; only the library's own detail, in parentheses at the end of
// some, differs.
#ifndef TALVEN_TOOLS_UPDATE_HTTP_CLIENT_H_
#define TALVEN_TOOLS_UPDATE_HTTP_CLIENT_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "update/http_head.h"

namespace talven::tools {

// True when this build can make requests.
bool http_support();

// What to do without it: one sentence for an error message.
const char* http_support_hint();

// The default of both the connect and the stall limit, as update's
// --timeout sets them both, and the longest it may set.
constexpr int kDefaultWaitSeconds = 60;
constexpr int kMaxWaitSeconds = 3600;
// The slowest transfer that is not abandoned, in bytes a second.
constexpr int64_t kLowSpeedBytes = 1024;
// The default of the whole time limit of a client, three hours, and the
// longest update's --time-limit may set.
constexpr int kDefaultTimeLimitSeconds = 3 * 3600;
constexpr int kMaxTimeLimitSeconds = 86400;
// The default size limit of a file, 1 GiB (five times the weekly US
// file), and the largest --max-download may set, in MiB.
constexpr int64_t kDefaultMaxDownloadBytes = int64_t{1} << 30;
constexpr int64_t kMaxDownloadMib = 65536;
// The default multiple of a file's announced size it may grow to, and the
// largest --size-factor may set.
constexpr int kDefaultSizeFactor = 2;
constexpr int kMaxSizeFactor = 100;

struct HttpLimits {
  int connect_seconds = kDefaultWaitSeconds;  // to make the connection
  // A transfer slower than `low_speed_bytes` a second for this long (the
  // answer's header included) is abandoned.
  int stall_seconds = kDefaultWaitSeconds;
  int64_t low_speed_bytes = kLowSpeedBytes;
  // The longest time all requests of the client may take together, from
  // its making on: each request gets what is left of it.
  int time_limit_seconds = kDefaultTimeLimitSeconds;
  // The most bytes a file may have: `size_factor` times the size announced
  // for it (HttpRequest::announced), and never more than `max_bytes`.
  int64_t max_bytes = kDefaultMaxDownloadBytes;
  int size_factor = kDefaultSizeFactor;
  // A redirect may lead to another host than the one asked (update's
  // --follow-other-hosts); never from https to http (redirect.h).
  bool follow_other_hosts = false;
};

// The most bytes a file may have under `limits` when `announced` bytes were
// announced for it (-1: none were): the smaller of size_factor times
// `announced` and max_bytes.
int64_t size_limit(const HttpLimits& limits, int64_t announced);

struct HttpRequest {
  std::string url;
  bool head_only = false;         // HEAD: the answer's header, no body
  std::string if_none_match;      // an ETag held; empty for none
  std::string if_modified_since;  // a Last-Modified held, as the server wrote it
  int64_t range_from = 0;         // above 0: ask for the bytes from there on
  std::string if_range;           // with range_from: only while the file is still
                                  // this version (an ETag or a Last-Modified)
  int64_t announced = -1;         // the file's size as an earlier answer gave
                                  // it, for its size limit; -1 none
};

// Receives the body of a 200 or 206 answer piece by piece, in order, with
// the answer's header; never called for other answers.  Returns false to
// stop the transfer, which then fails.
using BodySink = std::function<bool(const HttpHead& head, std::string_view bytes)>;

struct HttpResult {
  // The answer was 200, 206 or 304 and, where the header gave a length,
  // every byte of the body came.
  bool ok = false;
  HttpHead head;
  int64_t body_bytes = 0;  // bytes handed to the sink
  bool timed_out = false;  // a time limit ended the request
  bool stopped = false;    // the sink stopped it
  bool too_big = false;    // the file passed its size limit
  // The addresses the request was redirected to, in order (the last one
  // gave the answer); empty when it was not redirected.
  std::vector<std::string> redirected;
  // When !ok: "GET URL: why" ("HEAD URL: " for a HEAD), URL as asked,
  // why one of: "cannot connect to the server", "no connection within N
  // seconds, so it was abandoned", "slower than B bytes a second for N
  // seconds, so it was abandoned", "the time limit of N seconds for all
  // downloads of the run ran out" (or "... ran out before it"), "the
  // server announces N bytes, more than its size limit ..." or "the file
  // grew past N bytes, more than its size limit ...", "the server closed
  // the connection in the middle of its answer's header", "cut short after
  // N of M bytes", "stopped" (the sink), "redirected to URL, ..."
  // (redirect.h), "the server answered N" (400 and more), "unexpected
  // answer N", or the library's own words for anything else (a
  // certificate refused, say); some end in the library's detail in
  // parentheses.
  std::string error;
};

// One run's requests, made one after another, within one time limit;
// connections to the same server are kept open between them.
class HttpClient {
 public:
  explicit HttpClient(const HttpLimits& limits);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Makes `request`, handing the body to `body`, and follows redirects.
  // An answer of 400 or more is not ok (its status is in the result's
  // head); so is one whose body ends before the length its header gave,
  // one whose header ends before its blank line, a redirect not followed,
  // and one past a limit.
  HttpResult fetch(const HttpRequest& request, const BodySink& body);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_UPDATE_HTTP_CLIENT_H_
