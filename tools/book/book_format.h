// What a book line must be for the program to find it, shared by the build
// and the check so the two can never disagree.
//
// A book line is one record without its line feed: comma-separated fields,
// field 0 the call in the form the book is searched in.  The program reads
// lines through a text-mode reader and bisects over byte positions, so a
// line must hold no NUL, carriage return or 0x1A byte and be at most 255
// characters long with its line feed.  A line with exactly one comma is a
// cross-reference to the call after the comma (format/record.h).
#ifndef TALVEN_TOOLS_BOOK_BOOK_FORMAT_H_
#define TALVEN_TOOLS_BOOK_BOOK_FORMAT_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/call_key.h"
#include "records/line_sorter.h"

namespace talven::tools {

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

// The six-character US key of field 0 of a record file's line: a call as
// written ("K3ABC" gives "K 3ABC"), or a field already in key form, taken as
// it is.  Returns nullopt and sets `why` when the call does not have the US
// form, or has characters after its third suffix letter (the key cannot
// hold them).
std::optional<std::string> us_key_field(std::string_view call, std::string* why);

// For the UK, Italian and Canadian books: empty when `field` can be a call
// field of that book; otherwise why not (empty, not beginning with the
// book's letter, small letters the program never looks up).
std::string dx_call_problem(BookKind kind, std::string_view field);

// The call field of a line as `compare_call` takes it for `kind`: the
// first six bytes for the US book, else the field up to its comma (at most
// six characters).
CallKey call_key_of(BookKind kind, std::string_view line);

// The places of a US key's bytes in the order compare_call takes them:
// the suffix, the digit, the prefix.
inline constexpr int kUsSortPlaces[kCallFieldLength] = {3, 4, 5, 2, 0, 1};

// The key a build sorts a book's `line` by: the bytes compare_call
// compares, in the order it compares them (for the US book the suffix,
// the digit, then the prefix of the key; for the others the call up to its
// comma, filled up with zero bytes), so that comparing two keys as
// unsigned bytes orders their lines as the program searches them.  The
// last two bytes are zero.
SortKey book_sort_key(BookKind kind, std::string_view line);

// The smallest power of two from 4096 up for which a book whose last line
// starts at `last_line_start` needs at most 32,767 entries.
int64_t choose_block_size(int64_t last_line_start);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_BOOK_BOOK_FORMAT_H_
