#include "platform/decimal.h"

namespace talven {

int64_t read_decimal(const char* text, size_t max_chars) {
  constexpr int64_t kBound = int64_t{1} << 62;
  size_t i = 0;
  auto at = [&](size_t k) { return k < max_chars ? text[k] : '\0'; };
  while (at(i) == ' ' || (at(i) >= '\t' && at(i) <= '\r')) ++i;
  bool negative = false;
  if (at(i) == '+' || at(i) == '-') {
    negative = at(i) == '-';
    ++i;
  }
  int64_t value = 0;
  while (at(i) >= '0' && at(i) <= '9') {
    const int digit = at(i) - '0';
    // Held at the bound before the step could pass it, so the product never
    // leaves 64 bits.
    value = value > (kBound - digit) / 10 ? kBound : value * 10 + digit;
    ++i;
  }
  return negative ? -value : value;
}

}  // namespace talven
