#include "update/http_client.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "base/text.h"
#include "update/http_wire.h"
#include "update/redirect.h"

namespace talven::tools {

int64_t size_limit(const HttpLimits& limits, int64_t announced) {
  if (announced < 0 || announced > limits.max_bytes / std::max(limits.size_factor, 1)) {
    return limits.max_bytes;
  }
  return announced * std::max(limits.size_factor, 1);
}

const char* http_support_hint() {
  return "this talven-book was built without libcurl, so it cannot download: "
         "install libcurl4-openssl-dev (apt-get install -y libcurl4-openssl-dev) "
         "and build again";
}

namespace {

bool is_file_answer(int status) { return status == 200 || status == 206; }

// The byte of the file the body begins at.
int64_t body_start(const HttpHead& head) {
  return head.status == 206 && head.range_start > 0 ? head.range_start : 0;
}

// What one exchange (one answer: a redirect, or the file) collects as the
// wire hands it on.
class Exchange : public WireReceiver {
 public:
  Exchange(const BodySink& sink, bool wants_body, int64_t limit)
      : sink_(sink), wants_body_(wants_body), limit_(limit) {}

  bool header_line(std::string_view line) override {
    if (line.starts_with("HTTP/")) header_ended = false;
    read_header_line(line, head);
    if (line == "\r\n" || line == "\n") {
      header_ended = true;
      // A file announced past its limit is refused before its first byte.
      if (wants_body_ && is_file_answer(head.status) && head.length > limit_) {
        too_big = true;
        return false;
      }
    }
    return true;
  }

  bool body(std::string_view bytes) override {
    // The bodies of redirects and refusals are not the file.
    if (!is_file_answer(head.status)) return true;
    const auto size = static_cast<int64_t>(bytes.size());
    if (body_start(head) + body_bytes + size > limit_) {
      too_big = true;
      return false;
    }
    if (!sink_(head, bytes)) {
      stopped = true;
      return false;
    }
    body_bytes += size;
    return true;
  }

  HttpHead head;
  int64_t body_bytes = 0;     // handed to the sink
  bool stopped = false;       // the sink stopped it
  bool too_big = false;       // past the limit, announced or sent
  bool header_ended = false;  // the blank line after the last header came

 private:
  const BodySink& sink_;
  bool wants_body_;
  int64_t limit_;
};

// "TEXT (DETAIL)", or TEXT alone without a detail.
std::string with_detail(const std::string& text, const std::string& detail) {
  return detail.empty() ? text : text + " (" + detail + ")";
}

// The result of the exchange whose answer `exchange` holds and that ended
// as `wire` says, for a request labelled `label` of a client with `limits`
// whose time ends at `deadline`.
HttpResult judged(const HttpLimits& limits, WireClock::time_point deadline,
                  const std::string& label, const HttpRequest& request, const Exchange& exchange,
                  int64_t limit, const WireResult& wire) {
  HttpResult result;
  result.head = exchange.head;
  result.body_bytes = exchange.body_bytes;
  result.stopped = exchange.stopped;
  result.too_big = exchange.too_big;
  const int status = exchange.head.status;
  const bool with_body = !request.head_only && is_file_answer(status);
  int64_t expected = -1;  // body bytes the header promised
  if (with_body && exchange.head.length >= 0) {
    if (status == 200) expected = exchange.head.length;
    if (status == 206 && exchange.head.range_start >= 0) {
      expected = exchange.head.length - exchange.head.range_start;
    }
  }
  const std::string& detail = wire.detail;
  const std::string whose_limit =
      request.announced >= 0 && limit < limits.max_bytes
          ? std::to_string(limits.size_factor) + " times the " + with_commas(request.announced) +
                " bytes announced for it"
          : "the most a file may have";
  const bool timed_out = wire.end == WireEnd::kDeadline || wire.end == WireEnd::kTooSlow ||
                         wire.end == WireEnd::kConnectTimeout;
  if (exchange.too_big) {
    result.error = label + ": " +
                   (exchange.head.length > limit
                        ? "the server announces " + with_commas(exchange.head.length) + " bytes"
                        : "the file grew past " + with_commas(limit) + " bytes") +
                   ", more than its size limit of " + with_commas(limit) + " bytes (" +
                   whose_limit + "), so it was not downloaded further";
  } else if (timed_out) {
    result.timed_out = true;
    if (wire.end == WireEnd::kDeadline ||
        WireClock::now() + std::chrono::milliseconds(20) >= deadline) {
      result.error = label + ": " +
                     with_detail("the time limit of " + with_commas(limits.time_limit_seconds) +
                                     " seconds for all downloads of the run ran out",
                                 detail);
    } else if (wire.end == WireEnd::kTooSlow) {
      result.error = label + ": " +
                     with_detail("slower than " + with_commas(limits.low_speed_bytes) +
                                     " bytes a second for " + with_commas(limits.stall_seconds) +
                                     " seconds, so it was abandoned",
                                 detail);
    } else {
      result.error = label + ": " +
                     with_detail("no connection within " + with_commas(limits.connect_seconds) +
                                     " seconds, so it was abandoned",
                                 detail);
    }
  } else if (wire.end == WireEnd::kHeaderCut || (status != 0 && !exchange.header_ended)) {
    result.error = label + ": " +
                   with_detail("the server closed the connection in the middle of its "
                               "answer's header",
                               wire.end == WireEnd::kDone ? "" : detail);
  } else if (wire.end == WireEnd::kBodyCut ||
             (wire.end == WireEnd::kDone && expected >= 0 && exchange.body_bytes != expected)) {
    result.error = label + ": cut short after " + std::to_string(exchange.body_bytes) +
                   (expected >= 0 ? " of " + std::to_string(expected) : std::string()) +
                   " bytes";
  } else if (exchange.stopped) {
    result.error = label + ": stopped";
  } else if (wire.end == WireEnd::kCannotConnect) {
    result.error = label + ": " + with_detail("cannot connect to the server", detail);
  } else if (wire.end != WireEnd::kDone) {
    result.error = label + ": " + (detail.empty() ? std::string("the request failed") : detail);
  } else if (status >= 400) {
    result.error = label + ": the server answered " + std::to_string(status);
  } else if (status != 200 && status != 206 && status != 304) {
    result.error = label + ": unexpected answer " + std::to_string(status);
  } else {
    result.ok = true;
  }
  return result;
}

}  // namespace

struct HttpClient::Impl {
  HttpLimits limits;
  WireClock::time_point deadline;
  std::unique_ptr<HttpWire> wire;
  std::string wire_error;  // why there is no wire
};

HttpClient::HttpClient(const HttpLimits& limits) : impl_(std::make_unique<Impl>()) {
  impl_->limits = limits;
  impl_->deadline = WireClock::now() + std::chrono::seconds(limits.time_limit_seconds);
  impl_->wire = make_http_wire(&impl_->wire_error);
}

HttpClient::~HttpClient() = default;

HttpResult HttpClient::fetch(const HttpRequest& request, const BodySink& body) {
  HttpResult result;
  const std::string label = (request.head_only ? "HEAD " : "GET ") + request.url;
  if (!impl_->wire) {
    result.error = label + ": " + impl_->wire_error;
    return result;
  }
  const HttpLimits& limits = impl_->limits;
  WireRequest wire;
  wire.head_only = request.head_only;
  wire.connect_seconds = limits.connect_seconds;
  wire.stall_seconds = limits.stall_seconds;
  wire.low_speed_bytes = limits.low_speed_bytes;
  wire.deadline = impl_->deadline;
  const auto add_field = [&wire](const char* name, const std::string& value) {
    if (!value.empty()) wire.fields.emplace_back(name, value);
  };
  add_field("If-None-Match", request.if_none_match);
  add_field("If-Modified-Since", request.if_modified_since);
  if (request.range_from > 0) {
    add_field("Range", "bytes=" + std::to_string(request.range_from) + "-");
    add_field("If-Range", request.if_range);
  }
  const int64_t limit = size_limit(limits, request.announced);
  std::string url = request.url;
  std::vector<std::string> redirected;
  // Each pass is one answer: a redirect is followed by the next pass, with
  // the same fields and what is left of the time.
  for (int followed = 0;; ++followed) {
    if (WireClock::now() >= impl_->deadline) {
      result.timed_out = true;
      result.redirected = redirected;
      result.error = label + ": the time limit of " + with_commas(limits.time_limit_seconds) +
                     " seconds for all downloads of the run ran out before it";
      return result;
    }
    wire.url = url;
    Exchange exchange(body, !request.head_only, limit);
    const WireResult ended = impl_->wire->exchange(wire, exchange);
    if (ended.end == WireEnd::kDone && exchange.header_ended &&
        is_redirect_status(exchange.head.status) && !exchange.head.location.empty()) {
      const RedirectStep step =
          follow_redirect(url, exchange.head.location, followed, limits.follow_other_hosts);
      if (step.url.empty()) {
        result.head = exchange.head;
        result.redirected = redirected;
        result.error = label + ": " + step.error;
        return result;
      }
      url = step.url;
      redirected.push_back(url);
      continue;
    }
    HttpResult answer = judged(limits, impl_->deadline, label, request, exchange, limit, ended);
    answer.redirected = std::move(redirected);
    return answer;
  }
}

}  // namespace talven::tools
