#include "update/http_client.h"

#include <cstring>
#include <string>

#ifdef TALVEN_HAVE_LIBCURL
#include <curl/curl.h>
#endif

namespace talven::tools {

const char* http_support_hint() {
  return "this talven-book was built without libcurl, so it cannot download: "
         "install libcurl4-openssl-dev (apt-get install -y libcurl4-openssl-dev) "
         "and build again";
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
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
  Exchange& exchange = *static_cast<Exchange*>(user);
  const size_t bytes = size * count;
  read_header_line(std::string_view(data, bytes), exchange.head);
  return bytes;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  Exchange& exchange = *static_cast<Exchange*>(user);
  const size_t bytes = size * count;
  // The bodies of redirects and refusals are not the file.
  if (exchange.head.status != 200 && exchange.head.status != 206) return bytes;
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
};

HttpClient::HttpClient(const HttpLimits& limits) : impl_(std::make_unique<Impl>()) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  impl_->curl = curl_easy_init();
  impl_->limits = limits;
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
  Exchange exchange;
  exchange.sink = &body;
  char why[CURL_ERROR_SIZE] = {};
  const HttpLimits& limits = impl_->limits;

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
  // Less than one byte a second over the stall limit ends the request.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.stall_seconds));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(limits.total_seconds));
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
  if (code == CURLE_OPERATION_TIMEDOUT) {
    result.timed_out = true;
    result.error = label + ": timed out (" + detail + ")";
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
