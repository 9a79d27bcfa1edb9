// The wire on Windows: WinHTTP, synchronous.  It follows no redirect
// itself (the client does) and sends no cookies; HTTPS servers are checked
// against the system's certificate store, as WinHTTP does unless told
// otherwise.  The proxy is the user's: where Windows has it (8.1 and
// later), WinHTTP's automatic proxy, which takes the system's and the
// user's settings, a proxy script or WPAD included; elsewhere the user's
// Internet settings (WinHttpGetIEProxyConfigForCurrentUser), their proxy
// script or automatic detection first, then the proxy named there.
//
// WinHTTP bounds the connection and each wait for bytes (WinHttpSetTimeouts)
// but has no low-speed limit: each wait is bounded by the client's deadline
// and by a StallWatch, so a trickle ends when a stall window brings too
// little, and a silence when the window it is in ends.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "update/http_client.h"
#include "update/http_wire.h"

namespace talven::tools {

bool http_support() { return true; }

namespace {

std::wstring widen(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0);
  std::wstring wide(static_cast<size_t>(std::max(size, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string narrow(const wchar_t* text, size_t length) {
  if (length == 0) return std::string();
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0,
                                       nullptr, nullptr);
  std::string out(static_cast<size_t>(std::max(size, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), size, nullptr,
                      nullptr);
  return out;
}

// "WinHTTP error N: what it means" for the error `code`.
std::string error_text(DWORD code) {
  const char* meaning = nullptr;
  switch (code) {
    case ERROR_WINHTTP_TIMEOUT:
    case 10060: meaning = "timed out"; break;
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: meaning = "the server's name does not resolve"; break;
    case ERROR_WINHTTP_CANNOT_CONNECT: meaning = "the connection was refused"; break;
    case ERROR_WINHTTP_CONNECTION_ERROR: meaning = "the connection was closed or reset"; break;
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE: meaning = "the server's answer cannot be read"; break;
    case ERROR_WINHTTP_SECURE_FAILURE: meaning = "the secure connection failed"; break;
    case ERROR_WINHTTP_SECURE_INVALID_CA:
      meaning = "the server's certificate is not signed by an authority this system trusts";
      break;
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
      meaning = "the server's certificate is for another name";
      break;
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID: meaning = "the server's certificate has expired"; break;
    case ERROR_WINHTTP_SECURE_CERT_REVOKED: meaning = "the server's certificate was revoked"; break;
    default: break;
  }
  std::string text = "WinHTTP error " + std::to_string(code);
  if (meaning != nullptr) return text + ": " + meaning;
  wchar_t* message = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  if (length > 0 && message != nullptr) {
    std::string said = narrow(message, length);
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' ' ||
                             said.back() == '.')) {
      said.pop_back();
    }
    if (!said.empty()) text += ": " + said;
  }
  if (message != nullptr) LocalFree(message);
  return text;
}

// A WinHTTP handle, closed with its owner.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HINTERNET handle) : handle_(handle) {}
  ~Handle() { reset(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HINTERNET get() const { return handle_; }
  void reset(HINTERNET handle = nullptr) {
    if (handle_ != nullptr) WinHttpCloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HINTERNET handle_ = nullptr;
};

int milliseconds_until(WireClock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - WireClock::now()).count();
  return static_cast<int>(std::clamp<int64_t>(left, 0, INT32_MAX));
}

// The user's proxy for one address, as their Internet settings give it,
// for a system whose WinHTTP has no automatic proxy.
class UserProxy {
 public:
  // Sets the proxy of `request` for `url` (nothing: direct).
  void apply(HINTERNET session, HINTERNET request, const std::wstring& url) {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG settings = {};
    if (!WinHttpGetIEProxyConfigForCurrentUser(&settings)) return;
    WINHTTP_PROXY_INFO info = {};
    bool found = false;
    if (settings.fAutoDetect || settings.lpszAutoConfigUrl != nullptr) {
      WINHTTP_AUTOPROXY_OPTIONS options = {};
      if (settings.lpszAutoConfigUrl != nullptr) {
        options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
        options.lpszAutoConfigUrl = settings.lpszAutoConfigUrl;
      }
      if (settings.fAutoDetect) {
        options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
        options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
      }
      options.fAutoLogonIfChallenged = TRUE;
      found = WinHttpGetProxyForUrl(session, url.c_str(), &options, &info);
      if (found) {
        WinHttpSetOption(request, WINHTTP_OPTION_PROXY, &info, sizeof info);
        if (info.lpszProxy != nullptr) GlobalFree(info.lpszProxy);
        if (info.lpszProxyBypass != nullptr) GlobalFree(info.lpszProxyBypass);
      }
    }
    if (!found && settings.lpszProxy != nullptr) {
      info.dwAccessType = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
      info.lpszProxy = settings.lpszProxy;
      info.lpszProxyBypass = settings.lpszProxyBypass;
      WinHttpSetOption(request, WINHTTP_OPTION_PROXY, &info, sizeof info);
    }
    for (wchar_t* text : {settings.lpszAutoConfigUrl, settings.lpszProxy, settings.lpszProxyBypass}) {
      if (text != nullptr) GlobalFree(text);
    }
  }
};

class WinHttpWire : public HttpWire {
 public:
  WinHttpWire(HINTERNET session, bool automatic_proxy)
      : session_(session), automatic_proxy_(automatic_proxy) {}

  WireResult exchange(const WireRequest& request, WireReceiver& receiver) override;

 private:
  // The connection handle for `host`:`port`, kept for the next request to
  // the same server.
  HINTERNET connection(const std::wstring& host, INTERNET_PORT port);
  // How a wait for the server that failed with `code` ends.
  static WireResult waited(DWORD code, const WireRequest& request, WireEnd timed_out);

  Handle session_;
  bool automatic_proxy_;
  UserProxy user_proxy_;
  Handle connect_;
  std::wstring host_;
  INTERNET_PORT port_ = 0;
};

HINTERNET WinHttpWire::connection(const std::wstring& host, INTERNET_PORT port) {
  if (connect_.get() == nullptr || host != host_ || port != port_) {
    connect_.reset(WinHttpConnect(session_.get(), host.c_str(), port, 0));
    host_ = host;
    port_ = port;
  }
  return connect_.get();
}

WireResult WinHttpWire::waited(DWORD code, const WireRequest& request, WireEnd timed_out) {
  // The socket's own "timed out" (WSAETIMEDOUT), which is what wine's
  // WinHTTP gives for a wait that ran out.
  constexpr DWORD kSocketTimedOut = 10060;
  if (code == ERROR_WINHTTP_TIMEOUT || code == kSocketTimedOut) {
    const bool deadline = WireClock::now() + std::chrono::milliseconds(20) >= request.deadline;
    return {deadline ? WireEnd::kDeadline : timed_out, error_text(code)};
  }
  return {WireEnd::kFailed, error_text(code)};
}

WireResult WinHttpWire::exchange(const WireRequest& request, WireReceiver& receiver) {
  if (milliseconds_until(request.deadline) <= 0) return {WireEnd::kDeadline, ""};
  const std::wstring url = widen(request.url);
  URL_COMPONENTS parts = {};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) {
    return {WireEnd::kFailed, "not an address WinHTTP reads (" + error_text(GetLastError()) + ")"};
  }
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  if (parts.lpszExtraInfo != nullptr) path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (path.empty()) path = L"/";
  const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;

  const HINTERNET server = connection(host, parts.nPort);
  if (server == nullptr) return {WireEnd::kFailed, error_text(GetLastError())};
  Handle handle(WinHttpOpenRequest(server, request.head_only ? L"HEAD" : L"GET", path.c_str(),
                                   nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                   secure ? WINHTTP_FLAG_SECURE : 0));
  const HINTERNET http = handle.get();
  if (http == nullptr) return {WireEnd::kFailed, error_text(GetLastError())};
  DWORD features = WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_COOKIES;
  WinHttpSetOption(http, WINHTTP_OPTION_DISABLE_FEATURE, &features, sizeof features);
  if (!automatic_proxy_) user_proxy_.apply(session_.get(), http, url);
  std::wstring fields;
  for (const auto& [name, value] : request.fields) fields += widen(name + ": " + value + "\r\n");
  if (!fields.empty() &&
      !WinHttpAddRequestHeaders(http, fields.c_str(), static_cast<DWORD>(fields.size()),
                                WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE)) {
    return {WireEnd::kFailed, error_text(GetLastError())};
  }

  // Each wait for the server is bounded by the deadline too.
  const auto bound = [&request](int64_t ms) {
    return static_cast<int>(std::clamp<int64_t>(
        std::min<int64_t>(ms, milliseconds_until(request.deadline)), 1, INT32_MAX));
  };
  const int connect_ms = bound(int64_t{request.connect_seconds} * 1000);
  const int stall_ms = bound(int64_t{request.stall_seconds} * 1000);
  WinHttpSetTimeouts(http, connect_ms, connect_ms, stall_ms, stall_ms);
  // The wait for the answer's header has a limit of its own.
  DWORD header_ms = static_cast<DWORD>(stall_ms);
  WinHttpSetOption(http, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &header_ms, sizeof header_ms);
  if (!WinHttpSendRequest(http, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0,
                          0)) {
    const DWORD code = GetLastError();
    if (code == ERROR_WINHTTP_CANNOT_CONNECT || code == ERROR_WINHTTP_NAME_NOT_RESOLVED) {
      return {WireEnd::kCannotConnect, error_text(code)};
    }
    return waited(code, request, WireEnd::kConnectTimeout);
  }
  if (!WinHttpReceiveResponse(http, nullptr)) {
    const DWORD code = GetLastError();
    if (code == ERROR_WINHTTP_INVALID_SERVER_RESPONSE || code == ERROR_WINHTTP_CONNECTION_ERROR) {
      return {WireEnd::kHeaderCut, error_text(code)};
    }
    return waited(code, request, WireEnd::kTooSlow);
  }

  // The header as the server sent it, one line at a time.
  DWORD size = 0;
  WinHttpQueryHeaders(http, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, nullptr,
                      &size, WINHTTP_NO_HEADER_INDEX);
  std::vector<wchar_t> raw(size / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(http, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                           raw.data(), &size, WINHTTP_NO_HEADER_INDEX)) {
    return {WireEnd::kFailed, error_text(GetLastError())};
  }
  const std::string header = narrow(raw.data(), size / sizeof(wchar_t));
  for (size_t at = 0; at < header.size();) {
    size_t end = header.find("\r\n", at);
    if (end == std::string::npos) end = header.size();
    if (end == at) break;  // the blank line
    if (!receiver.header_line(header.substr(at, end - at) + "\r\n")) return {WireEnd::kStopped, ""};
    at = end + 2;
  }
  if (!receiver.header_line("\r\n")) return {WireEnd::kStopped, ""};
  if (request.head_only) return {WireEnd::kDone, ""};

  StallWatch watch(request.stall_seconds, request.low_speed_bytes, WireClock::now());
  std::vector<char> buffer(1 << 16);
  for (;;) {
    // A silence ends where it makes the transfer too slow, or at the deadline.
    DWORD wait = static_cast<DWORD>(bound(watch.silence_ms(WireClock::now())));
    WinHttpSetOption(http, WINHTTP_OPTION_RECEIVE_TIMEOUT, &wait, sizeof wait);
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(http, &available)) {
      const DWORD code = GetLastError();
      if (code == ERROR_WINHTTP_CONNECTION_ERROR) return {WireEnd::kBodyCut, error_text(code)};
      return waited(code, request, WireEnd::kTooSlow);
    }
    if (available == 0) return {WireEnd::kDone, ""};
    DWORD got = 0;
    if (!WinHttpReadData(http, buffer.data(),
                         std::min<DWORD>(available, static_cast<DWORD>(buffer.size())), &got)) {
      const DWORD code = GetLastError();
      if (code == ERROR_WINHTTP_CONNECTION_ERROR) return {WireEnd::kBodyCut, error_text(code)};
      return waited(code, request, WireEnd::kTooSlow);
    }
    if (got == 0) return {WireEnd::kDone, ""};
    if (!receiver.body(std::string_view(buffer.data(), got))) return {WireEnd::kStopped, ""};
    const WireClock::time_point now = WireClock::now();
    if (now >= request.deadline) return {WireEnd::kDeadline, ""};
    if (watch.came(got, now)) return {WireEnd::kTooSlow, ""};
  }
}

}  // namespace

std::unique_ptr<HttpWire> make_http_wire(std::string* error) {
  const wchar_t* agent = L"talven-book/1.0";
  bool automatic = true;
  HINTERNET session = WinHttpOpen(agent, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                  WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  if (session == nullptr) {
    // Before Windows 8.1: the user's settings are asked for each request.
    automatic = false;
    session = WinHttpOpen(agent, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                          WINHTTP_NO_PROXY_BYPASS, 0);
  }
  if (session == nullptr) {
    *error = "WinHTTP could not be started (" + error_text(GetLastError()) + ")";
    return nullptr;
  }
  // TLS 1.2, and 1.3 where the system has it (an older WinHTTP offers no
  // 1.2 unless told).
  DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
  if (!WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols)) {
    protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
    WinHttpSetOption(session, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof protocols);
  }
  return std::make_unique<WinHttpWire>(session, automatic);
}

}  // namespace talven::tools
