/*
 * Takes addresses apart, resolves a Location against the address it came from, and decides whether
 * the request goes on. `split` makes the parts, `resolve_reference` fills a target from the
 * reference and, where that is silent, the base, and `joined` writes it out again.
 * `follow_redirect` applies its rules to that resolved text, not to the raw Location, so a
 * relative reference is judged by where it really leads. All of it works on its arguments alone
 * and keeps no state between calls.
 */
#include "update/redirect.h"

#include <vector>

#include "base/ascii.h"
#include "base/text.h"

namespace talven::tools {

namespace {

// An address in its parts; the fragment is left out.
struct Parts {
  std::string scheme;  // small letters; empty: none
  bool has_authority = false;
  std::string authority;
  std::string path;
  bool has_query = false;
  std::string query;
};

bool is_scheme_char(char c) {
  return is_ascii_letter(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.';
}

// `text` with A to Z made small.
std::string small_letters(std::string_view text) {
  std::string out;
  for (char c : text) out += is_ascii_capital(c) ? static_cast<char>(c - 'A' + 'a') : c;
  return out;
}

Parts split(std::string_view text) {
  Parts parts;
  // The fragment goes first, so that a ':', '/' or '?' inside it is not taken for a delimiter.
  text = text.substr(0, text.find('#'));
  const size_t colon = text.find(':');
  if (colon != std::string_view::npos && colon > 0 && is_ascii_letter(text[0])) {
    // A ':' ends a scheme only if all before it are scheme characters. In "a/b:c" the '/' rules
    // that out, and the whole text stays a path.
    bool scheme = true;
    for (size_t i = 0; i < colon; ++i) scheme = scheme && is_scheme_char(text[i]);
    if (scheme) {
      parts.scheme = small_letters(text.substr(0, colon));
      text.remove_prefix(colon + 1);
    }
  }
  if (text.starts_with("//")) {
    text.remove_prefix(2);
    // With no '/' or '?' the authority is all that is left, and the path stays empty.
    const size_t end = text.find_first_of("/?");
    parts.has_authority = true;
    parts.authority = std::string(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end);
  }
  const size_t question = text.find('?');
  parts.path = std::string(text.substr(0, question));
  if (question != std::string_view::npos) {
    parts.has_query = true;
    parts.query = std::string(text.substr(question + 1));
  }
  return parts;
}

// `path` without its "." and ".." segments.
std::string without_dots(const std::string& path) {
  std::vector<std::string> kept;
  const bool absolute = path.starts_with('/');
  size_t at = absolute ? 1 : 0;
  bool ends_in_directory = false;
  // `<=` lets a path ending in '/' give a last, empty segment, which puts that '/' back: "/a/" is
  // kept as "a" and "".
  while (at <= path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    const std::string segment = path.substr(at, end - at);
    const bool last = end == path.size();
    ends_in_directory = false;
    if (segment == ".") {
      ends_in_directory = true;
    } else if (segment == "..") {
      // A ".." with nothing left to remove is dropped, so a path cannot climb above its root:
      // "/../up.zip" becomes "/up.zip".
      if (!kept.empty()) kept.pop_back();
      ends_in_directory = true;
    } else {
      kept.push_back(segment);
    }
    if (last) break;
    at = end + 1;
  }
  std::string out = absolute ? "/" : "";
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '/';
    out += kept[i];
  }
  // A last "." or ".." names a directory and keeps its '/': "/a/b/.." becomes "/a/". With nothing
  // kept, `out` already has the '/' of an absolute path.
  if (ends_in_directory && !kept.empty()) out += '/';
  return out;
}

std::string joined(const Parts& parts) {
  std::string text = parts.scheme + ":";
  if (parts.has_authority) text += "//" + parts.authority;
  text += parts.path;
  if (parts.has_query) text += "?" + parts.query;
  return text;
}

}  // namespace

bool is_redirect_status(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string resolve_reference(std::string_view base_text, std::string_view reference) {
  const Parts base = split(base_text);
  if (base.scheme.empty()) return "";
  const Parts ref = split(trim_blanks(reference));
  Parts target;
  if (!ref.scheme.empty()) {
    target = ref;
    target.path = without_dots(ref.path);
  } else if (ref.has_authority) {
    target = ref;
    target.scheme = base.scheme;
    target.path = without_dots(ref.path);
  } else {
    target.scheme = base.scheme;
    target.has_authority = base.has_authority;
    target.authority = base.authority;
    // An empty path means the base's own document: "?y=2" replaces its query, and an empty
    // reference keeps it. The base's path is copied as it stands, dots included.
    if (ref.path.empty()) {
      target.path = base.path;
      target.has_query = ref.has_query || base.has_query;
      target.query = ref.has_query ? ref.query : base.query;
      return joined(target);
    }
    if (ref.path.starts_with('/')) {
      target.path = without_dots(ref.path);
    } else {
      // Read from the base's directory; a server with no path is at "/".
      const size_t slash = base.path.rfind('/');
      // For base path "/pub/a.zip" this is "/pub/", so "../b.zip" is read as "/pub/../b.zip" and
      // ends as "/b.zip".
      const std::string directory = slash == std::string::npos
                                        ? (base.has_authority ? "/" : "")
                                        : base.path.substr(0, slash + 1);
      target.path = without_dots(directory + ref.path);
    }
    target.has_query = ref.has_query;
    target.query = ref.query;
  }
  return joined(target);
}

std::string host_of(std::string_view url) {
  const Parts parts = split(url);
  if (!parts.has_authority) return "";
  std::string_view host = parts.authority;
  if (const size_t at = host.rfind('@'); at != std::string_view::npos) host.remove_prefix(at + 1);
  // A port after the last ':' (an IPv6 address stands in brackets).
  const size_t bracket = host.rfind(']');
  const size_t colon = host.rfind(':');
  // In "[::1]:80" the last ':' follows the bracket and is cut with the port; in "[::1]" it lies
  // inside and the host stays whole.
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    host = host.substr(0, colon);
  }
  return small_letters(host);
}

// The first rule broken gives the error, and `url` is set only when none is. https to http is
// tested before the host, so `other_hosts` cannot allow it. Ports do not count as another host,
// since `host_of` drops them.
RedirectStep follow_redirect(std::string_view from, std::string_view location, int followed,
                             bool other_hosts) {
  RedirectStep step;
  const std::string target = resolve_reference(from, location);
  // `target` is empty when `from` has no scheme; the error then shows the Location itself.
  const std::string shown = target.empty() ? std::string(trim_blanks(location)) : target;
  if (followed >= kMaxRedirects) {
    step.error = "redirected to " + shown + " after " + std::to_string(kMaxRedirects) +
                 " redirects, the most a request follows";
  } else if (!target.starts_with("http://") && !target.starts_with("https://")) {
    step.error = "redirected to " + in_quotes(shown) +
                 ", which is not an http:// or https:// address";
  } else if (split(from).scheme == "https" && target.starts_with("http://")) {
    step.error = "redirected to " + shown + ", from https to http, which a download never "
                 "follows: what came over it could not be told from what the server sent";
  } else if (!other_hosts && host_of(target) != host_of(from)) {
    step.error = "redirected to " + shown + ", on another host than " + host_of(from) +
                 ", which a download follows only with update --follow-other-hosts";
  } else {
    step.url = target;
  }
  return step;
}

}  // namespace talven::tools
