#include "format/call_key.h"

#include "base/ascii.h"

namespace talven {

namespace {

// Compares two texts over at most six positions as unsigned bytes; the
// first difference decides, and a position where both hold a zero byte ends
// the comparison.
int compare_six(const unsigned char* a, const unsigned char* b) {
  for (int i = 0; i < kCallFieldLength; ++i) {
    if (a[i] != b[i]) return a[i] - b[i];
    if (a[i] == 0) return 0;
  }
  return 0;
}

}  // namespace

std::string CallKey::text() const {
  size_t n = 0;
  while (n < bytes.size() && bytes[n] != '\0') ++n;
  return std::string(bytes.data(), n);
}

const char* book_file_name(BookKind kind) {
  switch (kind) {
    case BookKind::BOOK_UK: return "DXBOOKS\\UK.CBK";
    case BookKind::BOOK_ITALY: return "DXBOOKS\\ITALY.CBK";
    case BookKind::BOOK_CANADA: return "DXBOOKS\\CANADA.CBK";
    case BookKind::BOOK_US: break;
  }
  return "CALLBK\\CALLBKC.DAT";
}

BookKind book_for_call(std::string_view call) {
  switch (call.empty() ? '\0' : call[0]) {
    case 'G': return BookKind::BOOK_UK;
    case 'I': return BookKind::BOOK_ITALY;
    case 'V': return BookKind::BOOK_CANADA;
    default: return BookKind::BOOK_US;
  }
}

int normalize_us_call(char key[kKeyHolderSize], const char* call) {
  const char* p = call;
  if (!is_ascii_letter(*p)) return 0;
  key[0] = to_ascii_upper(*p++);
  if (is_ascii_letter(*p)) {
    key[1] = to_ascii_upper(*p++);
    if (!is_ascii_digit(*p)) return 0;
    key[2] = *p++;
  } else if (is_ascii_digit(*p)) {
    key[1] = ' ';
    key[2] = *p++;
  } else {
    return 0;
  }
  if (!is_ascii_letter(*p)) return 0;
  key[3] = to_ascii_upper(*p++);
  int next;  // the first position not yet written
  if (*p == '\0') {
    key[4] = ' ';
    key[5] = ' ';
    next = 6;
  } else {
    if (!is_ascii_letter(*p)) return 0;
    key[4] = to_ascii_upper(*p++);
    next = 5;
  }
  if (*p == '\0') {
    // A one-letter suffix gets a seventh character, a space; a two-letter
    // suffix its third place.
    key[next] = ' ';
    key[next + 1] = '\0';
  } else {
    if (!is_ascii_letter(*p)) return 0;
    key[5] = to_ascii_upper(*p);
    key[6] = '\0';
  }
  return 1;
}

std::optional<CallKey> us_call_key(const char* call) {
  char holder[kKeyHolderSize] = {};
  if (normalize_us_call(holder, call) != 1) return std::nullopt;
  CallKey key;
  for (int i = 0; i < kCallFieldLength; ++i) key.bytes[i] = holder[i];
  return key;
}

size_t us_call_length(const CallKey& key) {
  size_t used = (key.bytes[1] == ' ' ? 1 : 2) + 1;
  for (int i = 3; i < kCallFieldLength; ++i) used += key.bytes[i] != ' ' ? 1 : 0;
  return used;
}

std::optional<CallKey> us_key_of_whole_call(std::string_view call) {
  const std::string text(call);
  if (text.find('\0') != std::string::npos) return std::nullopt;
  std::optional<CallKey> key = us_call_key(text.c_str());
  if (!key || us_call_length(*key) != text.size()) return std::nullopt;
  return key;
}

bool is_us_key_form(std::string_view f) {
  return f.size() == 6 && is_ascii_capital(f[0]) &&
         (is_ascii_capital(f[1]) || f[1] == ' ') && is_ascii_digit(f[2]) &&
         is_ascii_capital(f[3]) && (is_ascii_capital(f[4]) || f[4] == ' ') &&
         (f[4] == ' ' ? f[5] == ' ' : (is_ascii_capital(f[5]) || f[5] == ' '));
}

std::optional<SearchForm> search_form(std::string call) {
  for (char& c : call) c = to_ascii_upper(c);
  const BookKind kind = book_for_call(call);
  if (kind != BookKind::BOOK_US) return SearchForm{kind, dx_call_key(call)};
  const std::optional<CallKey> key = us_call_key(call.c_str());
  if (!key) return std::nullopt;
  return SearchForm{kind, *key};
}

CallKey dx_call_key(std::string_view call) {
  CallKey key;
  for (size_t i = 0; i < key.bytes.size() && i < call.size() && call[i] != '\0';
       ++i) {
    key.bytes[i] = call[i];
  }
  return key;
}

int compare_call(BookKind kind, const CallKey& call, const char* record) {
  unsigned char a[kCallFieldLength];
  unsigned char b[kCallFieldLength];
  if (kind == BookKind::BOOK_US) {
    static constexpr int kOrder[kCallFieldLength] = {3, 4, 5, 2, 0, 1};
    for (int i = 0; i < kCallFieldLength; ++i) {
      a[i] = static_cast<unsigned char>(call.bytes[kOrder[i]]);
      b[i] = static_cast<unsigned char>(record[kOrder[i]]);
    }
    return compare_six(a, b);
  }
  int n = 0;
  for (; n < kCallFieldLength && record[n] != '\0' && record[n] != ','; ++n) {
    b[n] = static_cast<unsigned char>(record[n]);
  }
  for (int i = n; i < kCallFieldLength; ++i) b[i] = 0;
  for (int i = 0; i < kCallFieldLength; ++i) {
    a[i] = static_cast<unsigned char>(call.bytes[i]);
  }
  return compare_six(a, b);
}

}  // namespace talven
