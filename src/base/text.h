// Small helpers for the texts that messages and records are made of.
#ifndef TALVEN_BASE_TEXT_H_
#define TALVEN_BASE_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace talven {

// A number with a comma between every three digits: 1234567 gives
// "1,234,567", -1234 gives "-1,234".
std::string with_commas(int64_t n);

// `text` between double quotes, up to its first zero byte, with every
// control byte (below 0x20) shown as '?', so a message stays one line.
std::string in_quotes(std::string_view text);

// `text` without the spaces and tabs at its ends.
std::string_view trim_blanks(std::string_view text);

}  // namespace talven

#endif  // TALVEN_BASE_TEXT_H_
