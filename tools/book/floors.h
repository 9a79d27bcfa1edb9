// The floors below which an import or a build is refused, so that a bad
// dump or a cut record file never replaces a good book.
//
// A dump file with no well-formed line, or with more than 1 % of its lines
// malformed (and more than 10 of them), is refused; so is an import in
// which more than 1 % of the chosen licences (and more than 10 of them)
// have no name and address; and a book that would hold fewer than 90 % of
// the records of the book it replaces, unless the user says the records
// were really removed.  A first import into an empty book is never refused
// for its size.
#ifndef TALVEN_TOOLS_BOOK_FLOORS_H_
#define TALVEN_TOOLS_BOOK_FLOORS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "book/outcome.h"
#include "system/owner.h"
#include "system/system.h"

namespace talven::tools {

// True when `bad` of `total` passes the floor: more than 1 % of them, and
// more than 10.
bool past_floor(int64_t bad, int64_t total);

// What one input file held: its lines that are not blank, and those of
// them that could not be read.
struct FileTally {
  std::string name;
  int64_t lines = 0;
  int64_t malformed = 0;
  // A file that must hold at least one well-formed line (a full dump's
  // files; a daily file may hold none).
  bool needs_lines = true;
};

// Appends to `refusals` one refusal (kMalformed, no override) per file
// below a floor.
void tally_refusals(const std::vector<FileTally>& files, std::vector<Refusal>& refusals);

// The records (lines that are not empty) of the book at `path` of the
// installation of `owner`, read as system/owner.h open_installation_file
// opens it (no link but the owner's, no FIFO): 0 when nothing is there by
// that name; nullopt with `error` set ("PATH: reason") when something is
// but cannot be read or is refused, so that a book whose size is not
// known is never taken for an empty one (which no floor protects).
std::optional<int64_t> records_in_book(System& system, const std::string& path,
                                       const Owner& owner,
                                       std::string* error);

// The refusal (kShrink, overridden by kAllowShrink) for a book at `path`
// that would go from `old_records` to `new_records`, or nullopt when it
// may: it may when it keeps 90 % of them, when the old book is empty or
// missing, and when `allow_shrink`.
std::optional<Refusal> shrink_refusal(const std::string& path, int64_t old_records,
                                      int64_t new_records, bool allow_shrink);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_BOOK_FLOORS_H_
