// ASCII character classes.
//
// Calls, keys and comment rules count only the ASCII letters and digits:
// bytes 0x80 to 0xFF are neither, whatever a locale might say, so these are
// used instead of the C library's classification.
#ifndef TALVEN_PLATFORM_ASCII_H_
#define TALVEN_PLATFORM_ASCII_H_

namespace talven {

inline bool is_ascii_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

inline bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

inline bool is_ascii_alnum(char c) {
  return is_ascii_letter(c) || is_ascii_digit(c);
}

// a to z become A to Z; every other byte is returned unchanged.
inline char to_ascii_upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace talven

#endif  // TALVEN_PLATFORM_ASCII_H_
