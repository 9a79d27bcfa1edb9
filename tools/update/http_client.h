// Requests over HTTP and HTTPS, for fetching the public licence files.
//
// Requests go through libcurl where the build found it (Debian's
// libcurl4-openssl-dev); without it `http_support()` is false and every
// request fails with `http_support_hint()`.  Only http and https are
// spoken, after a redirect too, and proxies named in the usual environment
// variables (https_proxy, no_proxy, ...) are used.  Every request is
// bounded in time: a connection that is not made within the connect limit,
// a transfer that moves no byte for the stall limit, or one that takes
// longer than the total limit ends with an error, so a dead or hanging
// server cannot hold the tool.
#ifndef TALVEN_TOOLS_UPDATE_HTTP_CLIENT_H_
#define TALVEN_TOOLS_UPDATE_HTTP_CLIENT_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "update/http_head.h"

namespace talven::tools {

// True when this build can make requests.
bool http_support();

// What to do without it: one sentence for an error message.
const char* http_support_hint();

// The default of both the connect and the stall limit, as update's
// --timeout sets them both.
constexpr int kDefaultWaitSeconds = 60;

struct HttpLimits {
  int connect_seconds = kDefaultWaitSeconds;  // to make the connection
  int stall_seconds = kDefaultWaitSeconds;    // the longest time without a
                                              // byte, answer included
  int total_seconds = 6 * 3600;  // the longest whole request
};

struct HttpRequest {
  std::string url;
  bool head_only = false;         // HEAD: the answer's header, no body
  std::string if_none_match;      // an ETag held; empty for none
  std::string if_modified_since;  // a Last-Modified held, as the server wrote it
  int64_t range_from = 0;         // above 0: ask for the bytes from there on
  std::string if_range;           // with range_from: only while the file is still
                                  // this version (an ETag or a Last-Modified)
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
  // When !ok: "GET URL: why" (cannot connect, timed out, cut short after N
  // of M bytes, HTTP 404, ...).
  std::string error;
};

// One connection's worth of requests, made one after another; connections
// to the same server are kept open between them.
class HttpClient {
 public:
  explicit HttpClient(const HttpLimits& limits);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Makes `request`, handing the body to `body`.  An answer of 400 or more
  // is not ok (its status is in the result's head); so is one whose body
  // ends before the length its header gave.
  HttpResult fetch(const HttpRequest& request, const BodySink& body);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_UPDATE_HTTP_CLIENT_H_
