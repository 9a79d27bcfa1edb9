// One HTTP exchange on the wire, as the system's own HTTP library makes it:
// the part of the HTTP client (http_client.h) that differs between systems.
//
//   http_wire_posix.cc    libcurl (Debian's libcurl4-openssl-dev)
//   http_wire_windows.cc  WinHTTP, which every Windows has
//   http_wire_none.cc     a POSIX build without libcurl: no requests at all
//
// The build takes the file of its system, and on a POSIX system without
// libcurl the third instead of the first.  Everything the systems share
// is above this seam, in http_client.cc: the limits, the redirects
// (redirect.h), the reading of the header (http_head.h) and the words of
// every error.  A wire makes one request and hands on what comes, without
// following a redirect and without judging the answer.
//
// Calling sequence (HttpClient::fetch):
//   auto wire = make_http_wire();      // once per client
//   wire->exchange(request, receiver); // for each request and redirect,
//                                      // one after another
#ifndef TALVEN_TOOLS_UPDATE_HTTP_WIRE_H_
#define TALVEN_TOOLS_UPDATE_HTTP_WIRE_H_

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talven::tools {

using WireClock = std::chrono::steady_clock;

struct WireRequest {
  std::string url;         // http:// or https://
  bool head_only = false;  // HEAD; otherwise GET
  // Header fields to send beyond those the library sends itself (Range,
  // If-Range, If-None-Match, If-Modified-Since), names as written.
  std::vector<std::pair<std::string, std::string>> fields;
  int connect_seconds = 60;       // to make the connection
  int stall_seconds = 60;         // see StallWatch
  int64_t low_speed_bytes = 1024;
  WireClock::time_point deadline;  // the request ends by then, whatever it does
};

// What the wire hands on, in the order it comes: each line of the answer's
// header with its line end (a status line "HTTP/..." first, the blank line
// last; the header of an interim answer may come before), then the body's
// bytes.  Either returns false to stop the transfer, which then ends
// kStopped.
class WireReceiver {
 public:
  virtual ~WireReceiver() = default;
  virtual bool header_line(std::string_view line) = 0;
  virtual bool body(std::string_view bytes) = 0;
};

// How an exchange ended.
enum class WireEnd {
  kDone,           // the answer ended as its framing or the connection said
                   // (whether every byte its length promised came is the
                   // client's to judge)
  kStopped,        // the receiver stopped it
  kCannotConnect,  // no connection: the name does not resolve, it is refused
  kConnectTimeout, // no connection within connect_seconds
  kTooSlow,        // slower than low_speed_bytes a second for stall_seconds
  kDeadline,       // the deadline passed
  kHeaderCut,      // the connection closed in the middle of the header
  kBodyCut,        // the connection closed before the body's end
  kFailed,         // anything else (a certificate refused, say): see detail
};

struct WireResult {
  WireEnd end = WireEnd::kFailed;
  std::string detail;  // the library's own words, for the error's end; may
                       // be empty
};

class HttpWire {
 public:
  virtual ~HttpWire() = default;
  // Makes `request` and hands what comes to `receiver`.  Connections may be
  // kept open for the next exchange.
  virtual WireResult exchange(const WireRequest& request, WireReceiver& receiver) = 0;
};

// The system's wire; nullptr with `error` set when its library cannot be
// started.
std::unique_ptr<HttpWire> make_http_wire(std::string* error);

// Tells a transfer slower than `low_speed_bytes` a second for
// `stall_seconds` from one that is not, for a wire whose library has no
// such limit of its own: the bytes that come are counted in windows of
// `stall_seconds`, the first from `start`, and a window that ends with
// fewer than low_speed_bytes times stall_seconds bytes is too slow.
//
// Calling sequence, for each wait for bytes:
//   wait at most silence_ms(now);  // a wait that ends without bytes then
//                                  // is too slow
//   came(bytes, now)               // true: too slow
class StallWatch {
 public:
  StallWatch(int stall_seconds, int64_t low_speed_bytes, WireClock::time_point start);
  // Counts `bytes` that came at `now`.  Returns true when a window ended
  // by `now` with too few, false otherwise (a window that brought enough
  // makes way for the next, from `now`).
  bool came(int64_t bytes, WireClock::time_point now);
  // The milliseconds (at least 1) from `now` after which a silence makes
  // the transfer too slow: the end of this window, or, when it has brought
  // enough already, of the next.
  int64_t silence_ms(WireClock::time_point now) const;

 private:
  std::chrono::milliseconds window_;
  int64_t floor_;  // bytes a window must bring
  WireClock::time_point window_start_;
  int64_t window_bytes_ = 0;
};

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_UPDATE_HTTP_WIRE_H_
