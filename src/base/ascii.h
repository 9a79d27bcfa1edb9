// ASCII character classes.
//
// Calls, keys and comment rules count only the ASCII letters and digits:
// bytes 0x80 to 0xFF are neither, whatever a locale might say, so these are
// used instead of the C library's classification.
#ifndef TALVEN_BASE_ASCII_H_
#define TALVEN_BASE_ASCII_H_

#include <string>
#include <string_view>

namespace talven {

inline bool is_ascii_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

inline bool is_ascii_capital(char c) { return c >= 'A' && c <= 'Z'; }

inline bool is_ascii_small(char c) { return c >= 'a' && c <= 'z'; }

inline bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

inline bool is_ascii_alnum(char c) {
  return is_ascii_letter(c) || is_ascii_digit(c);
}

// a to z become A to Z; every other byte is returned unchanged.
inline char to_ascii_upper(char c) {
  return is_ascii_small(c) ? static_cast<char>(c - 'a' + 'A') : c;
}

// `text` with a to z turned into A to Z and every other byte kept.
inline std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = to_ascii_upper(c);
  return out;
}

}  // namespace talven

#endif  // TALVEN_BASE_ASCII_H_
