// The key order of the WP index, WP_SYS.NDX.
//
// The index is a headerless array of 10-byte entries sorted by key: six key
// bytes (a shorter key ended by a zero byte, after which nothing counts) and
// a signed 32-bit little-endian record number in WP.SYS.  Keys compare
// case-sensitively as unsigned bytes over at most six positions.
#ifndef TALVEN_WP_WP_KEY_H_
#define TALVEN_WP_WP_KEY_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace talven {

constexpr int kWpEntrySize = 10;
constexpr int kWpKeyLength = 6;
constexpr int kWpRecordSize = 194;
constexpr int kWpTextOffset = 32;
constexpr int kWpTextLength = 162;

// Removes white space (bytes 9 to 13 and 32) at both ends.
std::string trim_white(std::string_view text);

// The WP key of a cleaned call: its first six characters (fewer when it is
// shorter), with white space removed at both ends.
std::string make_wp_key(std::string_view call);

// Orders `key` (a zero-terminated text) against the six key bytes of an
// entry: the first differing unsigned byte decides; texts that agree up to
// a zero byte in both, or over all six bytes, are equal.  Returns negative,
// 0 or positive as the key sorts before, equal to or after the entry.
int compare_wp_key(const char* key, const unsigned char entry[kWpKeyLength]);

// The record number of an entry: bytes 6 to 9, little-endian, signed.
int32_t wp_entry_record(const unsigned char entry[kWpEntrySize]);

}  // namespace talven

#endif  // TALVEN_WP_WP_KEY_H_
