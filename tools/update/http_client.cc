#include "update/http_client.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "base/text.h"

#ifdef TALVEN_HAVE_LIBCURL
#include <curl/curl.h>
#endif

namespace talven::tools {

int64_t size_limit(const HttpLimits& limits, int64_t announced) {
  if (announced < 0 || announced > limits.max_bytes / std::max(limits.size_factor, 1)) {
    return limits.max_bytes;
  }
  return announced * std::max(limits.size_factor, 1);
}

#ifdef TALVEN_HAVE_LIBCURL

bool http_support() { return true; }

namespace {

// What one request collects while libcurl runs it.
struct Exchange {
  HttpHead head;
  const BodySink* sink = nullptr;
  int64_t body_bytes = 0;
  bool stopped = false;
  bool wants_body = false;
  int64_t limit = 0;          // the most bytes the whole file may have
  bool too_big = false;
  bool header_ended = false;  // the blank line after the last answer's header came
};

bool is_file_answer(int status) { return status == 200 || status == 206; }

// The byte of the file the body begins at.
int64_t body_start(const HttpHead& head) {
  return head.status == 206 && head.range_start > 0 ? head.range_start : 0;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  Exchange& exchange = *static_cast<Exchange*>(user);
  const size_t bytes = size * count;
  const std::string_view line(data, bytes);
  if (line.starts_with("HTTP/")) exchange.header_ended = false;
  read_header_line(line, exchange.head);
  if (line == "\r\n" || line == "\n") {
    exchange.header_ended = true;
    // A file announced past its limit is refused before its first byte.
    if (exchange.wants_body && is_file_answer(exchange.head.status) &&
        exchange.head.length > exchange.limit) {
      exchange.too_big = true;
      return 0;  // fewer bytes taken than given: libcurl stops
    }
  }
  return bytes;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  Exchange& exchange = *static_cast<Exchange*>(user);
  const size_t bytes = size * count;
  // The bodies of redirects and refusals are not the file.
  if (!is_file_answer(exchange.head.status)) return bytes;
  if (body_start(exchange.head) + exchange.body_bytes + static_cast<int64_t>(bytes) >
      exchange.limit) {
    exchange.too_big = true;
    return 0;
  }
  if (!(*exchange.sink)(exchange.head, std::string_view(data, bytes))) {
    exchange.stopped = true;
    return 0;  // fewer bytes taken than given: libcurl stops
  }
  exchange.body_bytes += static_cast<int64_t>(bytes);
  return bytes;
}

}  // namespace

struct HttpClient::Impl {
  CURL* curl = nullptr;
  HttpLimits limits;
  std::chrono::steady_clock::time_point deadline;
};

HttpClient::HttpClient(const HttpLimits& limits) : impl_(std::make_unique<Impl>()) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  impl_->curl = curl_easy_init();
  impl_->limits = limits;
  impl_->deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.time_limit_seconds);
}

HttpClient::~HttpClient() {
  if (impl_->curl != nullptr) curl_easy_cleanup(impl_->curl);
  curl_global_cleanup();
}

HttpResult HttpClient::fetch(const HttpRequest& request, const BodySink& body) {
  HttpResult result;
  const std::string label = (request.head_only ? "HEAD " : "GET ") + request.url;
  CURL* curl = impl_->curl;
  if (curl == nullptr) {
    result.error = label + ": libcurl could not be started";
    return result;
  }
  curl_easy_reset(curl);
  const HttpLimits& limits = impl_->limits;
  const std::string time_limit = "the time limit of " + with_commas(limits.time_limit_seconds) +
                                 " seconds for all downloads of the run";
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      impl_->deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) {
    result.timed_out = true;
    result.error = label + ": " + time_limit + " ran out before it";
    return result;
  }
  Exchange exchange;
  exchange.sink = &body;
  exchange.wants_body = !request.head_only;
  exchange.limit = size_limit(limits, request.announced);
  char why[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, why);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
#if LIBCURL_VERSION_NUM >= 0x075500
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS,
                   static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "talven-book/1.0");
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connect_seconds));
  // Slower than the low-speed limit over the stall limit ends the request.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(limits.low_speed_bytes));
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stall_seconds));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &exchange);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &exchange);
  if (request.head_only) curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);

  curl_slist* headers = nullptr;
  const auto add_header = [&headers](const std::string& name, const std::string& value) {
    if (value.empty()) return;
    headers = curl_slist_append(headers, (name + ": " + value).c_str());
  };
  add_header("If-None-Match", request.if_none_match);
  add_header("If-Modified-Since", request.if_modified_since);
  std::string range;
  if (request.range_from > 0) {
    range = std::to_string(request.range_from) + "-";
    curl_easy_setopt(curl, CURLOPT_RANGE, range.c_str());
    add_header("If-Range", request.if_range);
  }
  if (headers != nullptr) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

  const CURLcode code = curl_easy_perform(curl);
  curl_slist_free_all(headers);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);

  result.head = exchange.head;
  result.body_bytes = exchange.body_bytes;
  result.stopped = exchange.stopped;
  result.too_big = exchange.too_big;
  const int status = exchange.head.status;
  const bool with_body = !request.head_only && (status == 200 || status == 206);
  int64_t expected = -1;  // body bytes the header promised
  if (with_body && exchange.head.length >= 0) {
    if (status == 200) expected = exchange.head.length;
    if (status == 206 && exchange.head.range_start >= 0) {
      expected = exchange.head.length - exchange.head.range_start;
    }
  }
  const std::string detail = why[0] != '\0' ? std::string(why) : curl_easy_strerror(code);
  const int64_t limit = exchange.limit;
  const std::string whose_limit =
      request.announced >= 0 && limit < limits.max_bytes
          ? std::to_string(limits.size_factor) + " times the " + with_commas(request.announced) +
                " bytes announced for it"
          : "the most a file may have";
  if (exchange.too_big) {
    result.error = label + ": " +
                   (exchange.head.length > limit
                        ? "the server announces " + with_commas(exchange.head.length) + " bytes"
                        : "the file grew past " + with_commas(limit) + " bytes") +
                   ", more than its size limit of " + with_commas(limit) + " bytes (" +
                   whose_limit + "), so it was not downloaded further";
  } else if (code == CURLE_OPERATION_TIMEDOUT) {
    result.timed_out = true;
    if (std::chrono::steady_clock::now() + std::chrono::milliseconds(20) >= impl_->deadline) {
      result.error = label + ": " + time_limit + " ran out (" + detail + ")";
    } else if (detail.find("too slow") != std::string::npos) {
      result.error = label + ": slower than " + with_commas(limits.low_speed_bytes) +
                     " bytes a second for " + with_commas(limits.stall_seconds) +
                     " seconds, so it was abandoned (" + detail + ")";
    } else {
      result.error = label + ": timed out (" + detail + ")";
    }
  } else if (status != 0 && !exchange.header_ended) {
    result.error = label + ": the server closed the connection in the middle of its "
                   "answer's header" + (code == CURLE_OK ? "" : " (" + detail + ")");
  } else if (code == CURLE_PARTIAL_FILE ||
             (code == CURLE_OK && expected >= 0 && exchange.body_bytes != expected)) {
    result.error = label + ": cut short after " + std::to_string(exchange.body_bytes) +
                   (expected >= 0 ? " of " + std::to_string(expected) : std::string()) +
                   " bytes";
  } else if (exchange.stopped) {
    result.error = label + ": stopped";
  } else if (code != CURLE_OK) {
    result.error = label + ": " + detail;
  } else if (status >= 400) {
    result.error = label + ": the server answered " + std::to_string(status);
  } else if (status != 200 && status != 206 && status != 304) {
    result.error = label + ": unexpected answer " + std::to_string(status);
  } else {
    result.ok = true;
  }
  return result;
}

#else  // no libcurl

bool http_support() { return false; }

struct HttpClient::Impl {};

HttpClient::HttpClient(const HttpLimits&) : impl_(std::make_unique<Impl>()) {}
HttpClient::~HttpClient() = default;

HttpResult HttpClient::fetch(const HttpRequest& request, const BodySink&) {
  HttpResult result;
  result.error = request.url + ": " + http_support_hint();
  return result;
}

#endif

}  // namespace talven::tools
