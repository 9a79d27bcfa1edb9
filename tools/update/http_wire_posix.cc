// The wire on POSIX systems: libcurl.  It follows no redirect itself (the
// client does), speaks only http and https, takes its proxies from the
// environment as libcurl does, and bounds a transfer with its own connect
// timeout, low-speed limit and time limit.
#include <curl/curl.h>

#include <chrono>
#include <string>

#include "update/http_client.h"
#include "update/http_wire.h"

namespace talven::tools {

bool http_support() { return true; }

namespace {

size_t on_header(char* data, size_t size, size_t count, void* user) {
  const size_t bytes = size * count;
  // Fewer bytes taken than given: libcurl stops.
  return static_cast<WireReceiver*>(user)->header_line(std::string_view(data, bytes)) ? bytes : 0;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  const size_t bytes = size * count;
  return static_cast<WireReceiver*>(user)->body(std::string_view(data, bytes)) ? bytes : 0;
}

class CurlWire : public HttpWire {
 public:
  explicit CurlWire(CURL* curl) : curl_(curl) {}
  ~CurlWire() override {
    curl_easy_cleanup(curl_);
    curl_global_cleanup();
  }
  CurlWire(const CurlWire&) = delete;
  CurlWire& operator=(const CurlWire&) = delete;

  WireResult exchange(const WireRequest& request, WireReceiver& receiver) override;

 private:
  CURL* curl_;
};

WireResult CurlWire::exchange(const WireRequest& request, WireReceiver& receiver) {
  CURL* curl = curl_;
  curl_easy_reset(curl);
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(request.deadline -
                                                                          WireClock::now());
  if (left.count() <= 0) return {WireEnd::kDeadline, ""};
  char why[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, why);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
#if LIBCURL_VERSION_NUM >= 0x075500
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
#else
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "talven-book/1.0");
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.connect_seconds));
  // Slower than the low-speed limit over the stall limit ends the request.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(request.low_speed_bytes));
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.stall_seconds));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &receiver);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &receiver);
  if (request.head_only) curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  curl_slist* fields = nullptr;
  for (const auto& [name, value] : request.fields) {
    fields = curl_slist_append(fields, (name + ": " + value).c_str());
  }
  if (fields != nullptr) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, fields);

  const CURLcode code = curl_easy_perform(curl);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(fields);

  const std::string detail = why[0] != '\0' ? std::string(why) : curl_easy_strerror(code);
  switch (code) {
    case CURLE_OK: return {WireEnd::kDone, ""};
    case CURLE_WRITE_ERROR: return {WireEnd::kStopped, detail};
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT: return {WireEnd::kCannotConnect, detail};
    case CURLE_PARTIAL_FILE: return {WireEnd::kBodyCut, detail};
    case CURLE_GOT_NOTHING: return {WireEnd::kHeaderCut, detail};
    case CURLE_OPERATION_TIMEDOUT:
      if (WireClock::now() + std::chrono::milliseconds(20) >= request.deadline) {
        return {WireEnd::kDeadline, detail};
      }
      if (detail.find("too slow") != std::string::npos) return {WireEnd::kTooSlow, detail};
      return {WireEnd::kConnectTimeout, detail};
    default: return {WireEnd::kFailed, detail};
  }
}

}  // namespace

std::unique_ptr<HttpWire> make_http_wire(std::string* error) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  CURL* curl = curl_easy_init();
  if (curl == nullptr) {
    curl_global_cleanup();
    *error = "libcurl could not be started";
    return nullptr;
  }
  return std::make_unique<CurlWire>(curl);
}

}  // namespace talven::tools
