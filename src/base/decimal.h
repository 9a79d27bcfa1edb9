// Decimal numbers stored as text, read the C-library way.
#ifndef TALVEN_BASE_DECIMAL_H_
#define TALVEN_BASE_DECIMAL_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace talven {

// Reads a decimal number from at most `max_chars` characters of `text`
// (stopping earlier at a zero byte): leading white space (space, tab, line
// feed, vertical tab, form feed, carriage return), an optional '+' or '-',
// then digits up to the first other character.  Text without digits reads
// as 0.  A value beyond +/-2^62 is held at that bound, so callers can test
// ranges without overflow.
int64_t read_decimal(const char* text, size_t max_chars);

// A number given on a command line: one to twenty decimal digits and
// nothing else (no sign, no white space).  Returns nullopt for any other
// text and for a value past 2^64 - 1.
std::optional<uint64_t> parse_unsigned(std::string_view text);

// `parse_unsigned` held to [low, high]; nullopt outside it.  Requires
// 0 <= low <= high.
std::optional<int64_t> parse_in_range(std::string_view text, int64_t low,
                                      int64_t high);

}  // namespace talven

#endif  // TALVEN_BASE_DECIMAL_H_
