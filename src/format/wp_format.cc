/*
 * Builds and reads the fixed-size entries and records of the WP files byte by byte, so the result
 * does not depend on the machine's byte order.
 */
#include "format/wp_format.h"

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
  // The cut comes before the trim, so leading white space uses up key positions: " ABCDEF" gives
  // "ABCDE".
  return trim_white(call.substr(0, kWpKeyLength));
}

int compare_wp_key(const char* key, const unsigned char entry[kWpKeyLength]) {
  for (int i = 0; i < kWpKeyLength; ++i) {
    const unsigned char a = static_cast<unsigned char>(key[i]);
    if (a != entry[i]) return a - entry[i];
    // Both bytes are zero here. Going on would read past the end of a short key.
    if (a == 0) return 0;
  }
  return 0;
}

int32_t wp_entry_record(const unsigned char entry[kWpEntrySize]) {
  // Each byte is widened to unsigned first, as shifting a promoted int by 24 could run into its
  // sign bit.
  const uint32_t v = static_cast<uint32_t>(entry[6]) |
                     static_cast<uint32_t>(entry[7]) << 8 |
                     static_cast<uint32_t>(entry[8]) << 16 |
                     static_cast<uint32_t>(entry[9]) << 24;
  return static_cast<int32_t>(v);
}

std::string wp_entry_bytes(std::string_view key, int32_t record) {
  std::string entry(key.substr(0, kWpKeyLength));
  entry.resize(kWpKeyLength, '\0');
  const uint32_t n = static_cast<uint32_t>(record);
  for (int i = 0; i < 4; ++i) {
    entry += static_cast<char>((n >> (8 * i)) & 0xFF);
  }
  return entry;
}

std::string wp_record_bytes(std::string_view text, char filler) {
  std::string record(kWpTextOffset, filler);
  record.append(text.substr(0, kWpTextLength));
  // 32 + 162 is 194, so this only pads and never cuts text.
  record.resize(kWpRecordSize, '\0');
  return record;
}

}  // namespace talven
