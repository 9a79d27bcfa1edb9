// Building an installation's books and the US block index.
//
// The record lines of each book go in as they are written in a record file
// (comma-separated fields, field 0 the call as written); the build brings
// field 0 into the form the program searches (the six-character key for
// the US callbook, capitals for the other books), refuses every line the
// program could not search, sorts each book with the program's own
// `compare_call` order (stable, so of several records with one key the
// first given stays first), and writes the books with bare line feeds and
// the US block index beside them.  Every file is written to a temporary
// file in its own directory and renamed into place only when all of them
// are complete, so a refused or interrupted build leaves the installation
// as it was.  `talven-book build`, `synth`, `init` and the imports all go
// through `build_books`, and get its Outcome (book/outcome.h) back.
#ifndef TALVEN_TOOLS_BOOK_BUILD_H_
#define TALVEN_TOOLS_BOOK_BUILD_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "book/outcome.h"
#include "commit/pending_files.h"
#include "format/call_key.h"
#include "records/record_lines.h"
#include "system/system.h"

namespace talven::tools {

struct BuildOptions {
  // Bytes per block of the US callbook; 0 chooses the smallest power of
  // two from 4096 up that keeps the index within 32,767 entries.  A value
  // given must be from 1 to 99,999,999 (the header holds 8 digits).
  int64_t block_size = 0;
  // Keeps records whose keys are equal (the first given stays first)
  // instead of refusing them.
  bool allow_duplicates = false;
  // Replaces a book even with fewer than 90 % of its records.
  bool allow_shrink = false;
  // Reports the stages and the writing on standard error.  The command line
  // sets it only when standard error is a terminal.
  bool progress = false;
  // Test hooks that stop a write at one of its file operations.
  FaultPlan faults;
  // The installation's owner as the command found it when it began (the
  // user and group of ROOT); none: found from ROOT when the write begins.
  // A ROOT that belongs to another user by the time the write holds it (a
  // name swapped meanwhile) is refused.
  std::optional<Owner> owner;
};

// The books of an installation, by book_index(kind).  A book left empty
// (std::nullopt) is not written and its files stay as they are; a book
// given with no lines is written as an empty file (the US one with a
// one-entry index).
using BookLines = std::array<std::optional<RecordLines>, kBookKindCount>;

// Builds the given books under `root` (a host directory; CALLBK/ and
// DXBOOKS/ are made below it when missing): ROOT/CALLBK/CALLBKC.DAT with
// ROOT/CALLBK/CALLBKC.IDX, ROOT/DXBOOKS/UK.CBK, ITALY.CBK, CANADA.CBK.
// An empty line is skipped.  Refuses, each refusal naming the line's
// origin: a line of 255 characters or more (256 with its line feed), a
// NUL, carriage return or 0x1A byte, an empty call, a US call without the
// US form or with characters after its third suffix letter, a
// UK/Italian/Canadian call that does not begin with G/I/V (kRecord); two
// records with the same key (kDuplicate, unless `allow_duplicates`); a
// book over 2^31 - 1 bytes, a block size outside 1 to 99,999,999 or one
// that needs more than 32,767 entries (kSize); a book with fewer than
// 90 % of the records of the one it replaces (kShrink, unless
// `allow_shrink`).  Fails when the book it replaces cannot be read to
// count its records, or a file cannot be written or switched in.  Nothing
// is switched in then.  The lines may be moved from; they are sorted in
// place.  The outcome has no counts.
Outcome build_books(System& system, const std::string& root, BookLines& books,
                    const BuildOptions& options);

// The end of an import whose lines were read into `lines` and judged into
// `read` (its counts, skipped lines and refusals): unless `read` holds a
// refusal, builds the lines as the book `kind` under `root` with
// `build_books` and adds what that write ended in to `read`.  Returns the
// whole outcome.
Outcome build_imported(System& system, Outcome read, BookKind kind, RecordLines&& lines,
                       const std::string& root, const BuildOptions& options);

// The refusal (kRoot) of an installation `root` that does not exist, or
// is not a directory, or nullopt for a directory.  The message says that
// `talven-book init ROOT --call CALL` makes an installation and `mkdir
// ROOT` a directory for books alone, so that a mistyped ROOT never becomes
// a half installation; for a file it says that ROOT comes last, after the
// sources.  The imports, build and wp check it before they read anything.
std::optional<Refusal> root_refusal(System& system, const std::string& root);

// What `talven-book build` asks for: the record file of each book to build
// ("" for a book left as it is) below `root`.
struct BuildRequest {
  std::string root;
  std::array<std::string, kBookKindCount> record_files;  // by book_index(kind)
  BuildOptions options;
};

// Refuses a ROOT that is not a directory (root_refusal); reads the record
// files given (records/record_file.h) and builds their books as
// `build_books` does.  A record file that cannot be read, or holds a line
// too long to be a book's, is refused (kSource) before anything is
// written.
Outcome build_from_record_files(System& system, const BuildRequest& request);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_BOOK_BUILD_H_
