// Checking an installation against everything the search relies on.
//
// The program trusts its files: a book out of order, a carriage return in
// it or an index that does not match gives a wrong answer without any
// notice.  `check_installation` reads every book, the US block index and
// the WP files below a root and lists each such fault.  It opens files the
// way the program does (read-only, names matched without regard to case)
// and never changes one.
#ifndef TALVEN_TOOLS_BOOK_CHECK_H_
#define TALVEN_TOOLS_BOOK_CHECK_H_

#include <string>
#include <vector>

namespace talven::tools {

struct CheckOptions {
  bool progress = false;  // report the books read on standard error
  // Messages kept per file; the rest are counted in one closing message.
  int max_per_file = 50;
};

// Checks the installation under `root` (a host directory holding CALLBK/,
// DXBOOKS/ and wp/) and returns one message per problem, "PATH:LINE:
// message" for a line of a book and "PATH: message" otherwise, PATH being
// the file's path below `root`.  An empty result means that every lookup
// the program makes finds what the files hold.  Reported: a missing file;
// in each book NUL, carriage return and 0x1A bytes, lines of 256
// characters or more with their line feed, a last line without a line
// feed, lines out of order, a US field 0 not in key form, a UK, Italian or
// Canadian call that the book is never searched for, a book over
// 2^31 - 1 bytes; an index header out of range, an index cut short,
// entries that do not match the first line after their block start or do
// not cover the book; cross-references to a call that is in no book, that
// form a cycle or a chain of more than 16; WP keys out of order or given
// twice, a part entry at the end of WP_SYS.NDX, and record numbers beyond
// the end of WP.SYS.
std::vector<std::string> check_installation(const std::string& root,
                                            const CheckOptions& options);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_BOOK_CHECK_H_
