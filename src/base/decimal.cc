#include "base/decimal.h"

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

std::optional<uint64_t> parse_unsigned(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<int64_t> parse_in_range(std::string_view text, int64_t low,
                                      int64_t high) {
  std::optional<uint64_t> value = parse_unsigned(text);
  if (!value || *value < static_cast<uint64_t>(low) ||
      *value > static_cast<uint64_t>(high)) {
    return std::nullopt;
  }
  return static_cast<int64_t>(*value);
}

}  // namespace talven
