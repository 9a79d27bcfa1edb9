// Decimal numbers stored as text, read the C-library way.
#ifndef TALVEN_PLATFORM_DECIMAL_H_
#define TALVEN_PLATFORM_DECIMAL_H_

#include <cstddef>
#include <cstdint>

namespace talven {

// Reads a decimal number from at most `max_chars` characters of `text`
// (stopping earlier at a zero byte): leading white space (space, tab, line
// feed, vertical tab, form feed, carriage return), an optional '+' or '-',
// then digits up to the first other character.  Text without digits reads
// as 0.  A value beyond +/-2^62 is held at that bound, so callers can test
// ranges without overflow.
int64_t read_decimal(const char* text, size_t max_chars);

}  // namespace talven

#endif  // TALVEN_PLATFORM_DECIMAL_H_
