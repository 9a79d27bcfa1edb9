// Cutting a text line at its comment.
//
// The small text files mark comments with ';' or '#', by two rules: a
// configuration value line is cleaned of leading control bytes, its comment
// and its trailing spaces (`clean_value`); a station line and a message
// line are only cut at their comment (`cut_comment`).
#ifndef TALVEN_BASE_COMMENT_H_
#define TALVEN_BASE_COMMENT_H_

#include <string>
#include <string_view>

namespace talven {

// The text up to, not including, its first line feed, ';', '#' or zero
// byte (or its end).  Nothing else is removed: leading and trailing blanks
// stay.
std::string cut_comment(std::string_view text);

// Cleans a value line: skips leading bytes 0x01 to 0x14 and 0x80 to 0xFF,
// copies up to the end of the text, the first zero byte, line feed, ';' or
// '#', and removes trailing spaces (0x20 only).  Leading and inner spaces
// and tabs stay.
std::string clean_value(std::string_view line);

}  // namespace talven

#endif  // TALVEN_BASE_COMMENT_H_
