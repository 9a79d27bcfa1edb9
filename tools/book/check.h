// Checking an installation against everything the search relies on.
//
// The program trusts its files: a book out of order, a carriage return in
// it or an index that does not match gives a wrong answer without any
// notice.  `check_files` reads every book, the US block index and the WP
// files of an installation and lists each such fault, with what to do
// about it; the files are named below a root (`check ROOT`) or as the
// program composes their paths from its configuration (`check --config`).
// It opens files the way the program does (read-only, through the same
// path mapping) and never changes one.
#ifndef TALVEN_TOOLS_BOOK_CHECK_H_
#define TALVEN_TOOLS_BOOK_CHECK_H_

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "format/call_key.h"
#include "records/text_encoding.h"
#include "system/owner.h"
#include "system/system.h"

namespace talven::tools {

struct CheckOptions {
  bool progress = false;  // report the books read on standard error
  // Put back a write stopped among its switches (check --repair); without
  // it such a write is a problem the check reports, and nothing changes.
  bool repair = false;
  // The installation's owner: when root checks, a file is read only as a
  // write of it would reach it (system/owner.h open_installation_file: no
  // link but the owner's, nothing of another user's); one that is not is
  // a problem, and not read.
  Owner owner = {};
  // The encoding the books' text is meant to be in: a line that is not
  // valid text of it is reported (utf-8: invalid UTF-8; ascii: a byte
  // from 0x80 on; windows-1252: the five bytes it leaves undefined; cp437
  // and cp850 give every byte a character).
  TextEncoding text_encoding = TextEncoding::kUtf8;
  // Messages kept per file; the rest are counted in one closing message.
  int max_per_file = 50;
};

// The files of one installation, each by the path it is opened by and
// named by in the messages.  Opening goes through the program's own path
// mapping (DOS separators, drive letters, names matched without regard to
// case), so a path the program composes can stand here as it is.
struct InstallationFiles {
  // A book or the index whose path is empty is not checked (there is no
  // book root to look below).
  std::array<std::string, kBookKindCount> books;  // by book_index(kind)
  std::string index;                              // the US block index
  // The WP files; both empty when there is no WP home to look below (they
  // are then not checked).
  std::string wp_index;
  std::string wp_records;
};

// The files below a host directory, as `talven-book build` and `wp` lay
// them out: ROOT/CALLBK/CALLBKC.DAT, ROOT/CALLBK/CALLBKC.IDX,
// ROOT/DXBOOKS/UK.CBK, ITALY.CBK, CANADA.CBK, ROOT/wp/WP_SYS.NDX and
// ROOT/wp/WP.SYS.
InstallationFiles files_below(const std::string& root);

// The files as the program composes their paths: the book root put
// directly in front of "CALLBK\CALLBKC.DAT" and the other book names, and
// "\wp\WP_SYS.NDX" and "\wp\WP.SYS" appended to the WP home.
InstallationFiles files_as_composed(const std::string& book_root,
                                    const std::string& wp_home);

// What a check found.  `messages` holds one message per problem, at most
// `max_per_file` for each file, "PATH:LINE: message" for a line of a book
// and "PATH: message" otherwise; after them, for each file with more,
// "PATH: N more problems not shown", and for each file with problems
// "PATH: to mend it: ..." once.  `problems` counts every problem found,
// shown or not.
struct CheckResult {
  std::vector<std::string> messages;
  int64_t problems = 0;
  // Not problems: temporary files left by a write that was killed, "PATH:
  // ..." with their size; the next write removes them.
  std::vector<std::string> warnings;
  bool ok() const { return problems == 0; }
  // Adds one problem, "PATH: message".
  void add(const std::string& path, const std::string& message);
  // Adds the messages, the warnings and the count of `other` after these.
  void append(CheckResult other);
};

// Checks the files of an installation and reports every fault.  An empty
// result means that every lookup the program makes finds what the files
// hold.  Reported: a file that cannot be opened; in each book NUL,
// carriage return and 0x1A bytes, lines of 256 characters or more with
// their line feed, a last line without a line feed, a line that is not
// text of options.text_encoding, lines out of order, a
// US field 0 not in key form, a UK, Italian or Canadian call that the book
// is never searched for, a book over 2^31 - 1 bytes; an index header out
// of range, an index cut short, entries that do not match the first line
// after their block start or do not cover the book; cross-references to a
// call that is in no book, that form a cycle or a chain of more than 16
// (a reference that goes wrong further down a chain is named with the line
// it stands on); WP keys out of order or given twice, a part entry at the
// end of WP_SYS.NDX, and record numbers beyond the end of WP.SYS.  The
// temporaries of killed writes beside the files are listed as warnings.
CheckResult check_files(System& system, const InstallationFiles& files,
                        const CheckOptions& options);

// The messages of `check_files` for the files below `root` (a host
// directory holding CALLBK/, DXBOOKS/ and wp/); empty when it found no
// problem.
std::vector<std::string> check_installation(System& system, const std::string& root,
                                            const CheckOptions& options);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_BOOK_CHECK_H_
