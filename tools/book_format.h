// What a book line must be for the program to find it, shared by the build
// and the check so the two can never disagree.
//
// A book line is one record without its line feed: comma-separated fields,
// field 0 the call in the form the book is searched in.  The program reads
// lines through a text-mode reader and bisects over byte positions, so a
// line must hold no NUL, carriage return or 0x1A byte and be at most 255
// characters long with its line feed.  A line with exactly one comma is a
// cross-reference to the call after the comma.
#ifndef TALVEN_TOOLS_BOOK_FORMAT_H_
#define TALVEN_TOOLS_BOOK_FORMAT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/call_key.h"

namespace talven::tools {

// Longest book line the search handles, its line feed included.
constexpr int kMaxLineWithFeed = 255;
// Largest book the program's 32-bit positions can address.
constexpr int64_t kMaxBookBytes = INT32_MAX;
// Deepest chain of cross-references an installation may hold.
constexpr int kMaxCrossReferenceDepth = 16;

// Host path of a book (or of the index, for kIndexFileName) below `root`:
// the program's name with '\' turned into '/', "ROOT/CALLBK/CALLBKC.DAT".
std::string book_host_path(const std::string& root, const char* dos_name);
// Host paths of the WP index and records: ROOT/wp/WP_SYS.NDX, ROOT/wp/WP.SYS.
std::string wp_index_host_path(const std::string& root);
std::string wp_records_host_path(const std::string& root);

// "US", "UK", "Italian", "Canadian": the book's name in messages.
const char* book_label(BookKind kind);

// Field 0 of a line: everything before its first comma.
std::string_view call_field(std::string_view line);

// The problems with the bytes of `line` (a line without its line feed):
// a NUL, carriage return or 0x1A byte (each named with its column, counted
// from 1) and a length of 255 characters or more.  Appends one message per
// kind of problem to `out`.
void byte_problems(std::string_view line, std::vector<std::string>& out);

// The six-character US key of a call as written ("K3ABC" gives "K 3ABC",
// "K3A" "K 3A  "); a field already in key form is taken as it is.  Returns
// nullopt and sets `why` when the call does not have the US form, or has
// characters after its third suffix letter (the key cannot hold them).
std::optional<std::string> us_key(std::string_view call, std::string* why);

// True when `field` is exactly six characters in US key form.
bool is_us_key_form(std::string_view field);

// For the UK, Italian and Canadian books: empty when `field` can be a call
// field of that book; otherwise why not (empty, not beginning with the
// book's letter, small letters the program never looks up).
std::string dx_call_problem(BookKind kind, std::string_view field);

// The call a cross-reference names, as the program takes it: the line has
// exactly one comma, and the call is at most six characters after it.
// nullopt for a record line.
std::optional<std::string> cross_reference_target(std::string_view line);

// Where the program looks `call` up and in which form: upper-cased, the
// book by its first letter, the US key for the US book.  Returns false
// (setting `why`) when the US key form rejects the call.
bool search_form(std::string_view call, BookKind& kind, std::string& form,
                 std::string* why);

// The call field of a line as `compare_call` wants it for `kind`: the
// first six bytes for the US book, else the field up to its comma (at most
// six characters); zero-padded to 7 bytes so it is also a terminated text.
struct CallKey {
  char bytes[7] = {};
};
CallKey call_key_of(BookKind kind, std::string_view line);

// Number of index entries that a US book needs with `block_size`: entry 0
// for the first line, and entry i for every block i whose first byte lies
// before the start of the book's last line.  `last_line_start` is that
// start (0 for a book of one line or none).
int64_t index_entries_needed(int64_t last_line_start, int64_t block_size);

// The smallest power of two from 4096 up for which a book whose last line
// starts at `last_line_start` needs at most 32,767 entries.
int64_t choose_block_size(int64_t last_line_start);

// The 48-byte header of an index: "TALVEN INDEX 1.0", then the block size,
// entry count and entry length 6 as decimal text at bytes 16, 24 and 32,
// each padded with spaces.  Requires block_size <= 99,999,999 and
// entry_count <= 32,767.
std::string index_header_text(int64_t block_size, int64_t entry_count);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_BOOK_FORMAT_H_
