// Searching one callbook for one call.
//
// A book is a text file of records, one per line, sorted by `compare_call`
// for its kind.  `search_book` narrows a window of byte positions by
// bisection, turning each computed position into a line start with
// `read_book_line`, until the window is under 512 bytes, then scans forward
// line by line from the window's start.  For the US book the first window
// is the block that the block index names; for the other books it is the
// whole file.  A found line with exactly one comma is a cross-reference:
// the call after the comma is looked up in its place, inside the current
// search.
#ifndef TALVEN_SEARCH_BOOK_SEARCH_H_
#define TALVEN_SEARCH_BOOK_SEARCH_H_

#include <cstdint>

#include "search/call_key.h"

namespace talven {

// Cross-references followed in one run before the next one is refused.
constexpr int kMaxCrossReferences = 16;

// The byte window of one search.  start is a line start where the scan
// begins (once moved, its line sorts before the call); end bounds the
// bisection (the block or file end, or once moved a line start whose line
// sorts at or after the call); probe is the line start compared next.
struct SearchWindow {
  int32_t start = 0;
  int32_t end = 0;
  int32_t probe = 0;
  int32_t length = 0;
};

// Searches the book of `kind` under the book root for `call` (the US key
// for BOOK_US, the call in capitals otherwise; at most its first six
// characters count) and prints one of:
// - the found record, through print_record;
// - message block 5, when the call is not in the book (the scan meets a
//   line that sorts after it, or there is no further line);
// - message block 6 and everything the lookup of the referenced call
//   prints, for a cross-reference.
// Ends the run (status 1) when the book cannot be opened ("%s " with the
// path, message blocks 4 and 2); when the book is damaged, i.e. its length
// cannot be taken or passes 2^31 - 1, a block start or a probe cannot be
// brought to a line start, or a read meets a zero byte or fails (message
// blocks 8 and 2); and when a cross-reference is found after 16 have been
// followed in this run (message blocks 8 and 2).  The block index's own
// failures end the run as index_block_start says.  The book is open only
// during the search, including the nested lookup of a cross-reference.
void search_book(BookKind kind, const char* call);

// Forgets the cross-references followed, so a new run in the same process
// starts afresh.
void reset_search_state();

}  // namespace talven

#endif  // TALVEN_SEARCH_BOOK_SEARCH_H_
