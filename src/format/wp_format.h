// The layout of the WP files: WP_SYS.NDX and WP.SYS.
//
// The index is a headerless array of 10-byte entries sorted by key: six key
// bytes (a shorter key ended by a zero byte, after which nothing counts) and
// a signed 32-bit little-endian record number in WP.SYS.  Keys compare
// case-sensitively as unsigned bytes over at most six positions.  WP.SYS is
// a headerless array of 194-byte records; record n starts at byte n * 194
// and holds its text in bytes 32 to 193, up to the first zero byte.  Both
// files lie in the directory "wp" below the station's WP home.
#ifndef TALVEN_FORMAT_WP_FORMAT_H_
#define TALVEN_FORMAT_WP_FORMAT_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace talven {

constexpr int kWpEntrySize = 10;
constexpr int kWpKeyLength = 6;
constexpr int kWpRecordSize = 194;
constexpr int kWpTextOffset = 32;
constexpr int kWpTextLength = 162;

// The WP directory below a WP home, and the two files in it, as they are
// appended to the WP home: "\wp", "\wp\WP_SYS.NDX", "\wp\WP.SYS".
inline constexpr const char* kWpDirectoryName = "\\wp";
inline constexpr const char* kWpIndexName = "\\WP_SYS.NDX";
inline constexpr const char* kWpRecordsName = "\\WP.SYS";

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

// The ten bytes of an entry: the first six bytes of `key`, filled up with
// zero bytes, then `record` little-endian.
std::string wp_entry_bytes(std::string_view key, int32_t record);

// The 194 bytes of a record: `filler` 32 times, then the first 162 bytes of
// `text`, filled up with zero bytes.
std::string wp_record_bytes(std::string_view text, char filler = ' ');

}  // namespace talven

#endif  // TALVEN_FORMAT_WP_FORMAT_H_
