// Searching one callbook for one call, and a lookup that follows
// cross-references from book to book.
//
// A book is a text file of records, one per line, sorted by `compare_call`
// for its kind.  `search_book` narrows a window of byte positions by
// bisection, turning each computed position into a line start with
// `read_book_line`, until the window is under 512 bytes, then scans forward
// line by line from the window's start.  For the US book the first window
// is the block that the block index names; for the other books it is the
// whole file.  A found line with exactly one comma is a cross-reference:
// `lookup_call` then looks the call after the comma up in its place.
//
// Nothing here prints or ends the run: every way a search can end is a
// value, and the caller shows it.
#ifndef TALVEN_LOOKUP_BOOK_SEARCH_H_
#define TALVEN_LOOKUP_BOOK_SEARCH_H_

#include <cstdint>
#include <string>
#include <variant>

#include "format/call_key.h"

namespace talven {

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

// The found record: the book line up to and including its line feed.
struct Found {
  std::string line;
};
// A found cross-reference: the call it names (at most six characters).
struct CrossReference {
  std::string call;
};
// The call is not in the book.
struct NotFound {};
// A file cannot be opened: the book, or the US book's index.  `path` is
// the path as it was composed from the book root.
struct CannotOpen {
  std::string path;
};
// The book cannot be read as it should: a zero byte, a failed read, a
// position that cannot be brought to a line start, a length that 32-bit
// positions cannot hold; also a cross-reference past the sixteenth.
struct Damaged {};
// The US index cannot be used: its header cannot be read or is out of
// range, an entry cannot be read whole, or it names a position past
// 2^31 - 1.  `path` as composed.
struct IndexUnreadable {
  std::string path;
};

using SearchEnd = std::variant<Found, CrossReference, NotFound, CannotOpen,
                               Damaged, IndexUnreadable>;

struct SearchResult {
  SearchEnd end;
  int64_t line_reads = 0;  // `read_book_line` calls on the book
};

// Searches the book of `kind` below `book_root` for `call` (the US key for
// BOOK_US, the call in capitals otherwise).  The book path is `book_root`
// followed directly by the book's file name; for BOOK_US the index is
// opened from the book's directory after the book, so a book and index
// switched together are read as one.  Returns:
// - Found with the line, when a line's call field equals the call and the
//   line is a record;
// - CrossReference with the named call, when that line has exactly one
//   comma;
// - NotFound, when the scan meets a line that sorts after the call, or
//   there is no further line;
// - CannotOpen with the path, when the book (or for BOOK_US its index)
//   cannot be opened;
// - Damaged, when the book's length passes 2^31 - 1, a block start or a
//   probe cannot be brought to a line start, or a read meets a zero byte or
//   fails;
// - IndexUnreadable with the index path, when the index cannot be used.
SearchResult search_book(BookKind kind, const CallKey& call,
                         const std::string& book_root);

// What one lookup ends in: a search's end other than CrossReference.
struct LookupResult {
  int cross_references_followed = 0;
  SearchEnd end;          // never CrossReference
  int64_t line_reads = 0;  // over every book searched
};

// Looks `call` up below `book_root`: searches the book and key that
// `search_form` gives for it, and for each cross-reference found looks the
// named call up the same way, counting them.  A call that the US key form
// rejects ends in NotFound without any file being opened.  A cross-reference found after kMaxCrossReferences
// have been followed ends in Damaged.
LookupResult lookup_call(std::string call, const std::string& book_root);

}  // namespace talven

#endif  // TALVEN_LOOKUP_BOOK_SEARCH_H_
