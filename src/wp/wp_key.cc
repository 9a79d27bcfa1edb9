#include "wp/wp_key.h"

namespace talven {

namespace {

bool is_white(char c) { return c == ' ' || (c >= 9 && c <= 13); }

}  // namespace

std::string trim_white(std::string_view text) {
  size_t from = 0;
  size_t to = text.size();
  while (from < to && is_white(text[from])) ++from;
  while (to > from && is_white(text[to - 1])) --to;
  return std::string(text.substr(from, to - from));
}

std::string make_wp_key(std::string_view call) {
  return trim_white(call.substr(0, kWpKeyLength));
}

int compare_wp_key(const char* key, const unsigned char entry[kWpKeyLength]) {
  for (int i = 0; i < kWpKeyLength; ++i) {
    unsigned char a = static_cast<unsigned char>(key[i]);
    if (a != entry[i]) return a - entry[i];
    if (a == 0) return 0;
  }
  return 0;
}

int32_t wp_entry_record(const unsigned char entry[kWpEntrySize]) {
  uint32_t v = static_cast<uint32_t>(entry[6]) |
               static_cast<uint32_t>(entry[7]) << 8 |
               static_cast<uint32_t>(entry[8]) << 16 |
               static_cast<uint32_t>(entry[9]) << 24;
  return static_cast<int32_t>(v);
}

}  // namespace talven
