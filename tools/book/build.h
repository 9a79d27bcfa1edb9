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
// as it was.  `talven-book build`, `synth` and `import-uls` all go
// through `build_books`.
#ifndef TALVEN_TOOLS_BOOK_BUILD_H_
#define TALVEN_TOOLS_BOOK_BUILD_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "commit/pending_files.h"
#include "format/call_key.h"
#include "records/record_lines.h"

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
};

// What a build did: `problems` is empty on success; otherwise it lists
// every refusal as "ORIGIN: message" and nothing was written.
struct BuildResult {
  std::vector<std::string> problems;
  std::vector<std::string> written;  // host paths of the files written
  std::vector<std::string> notes;    // what the switch did beyond the usual
  int64_t block_size = 0;            // block size of the index written, or 0
  int64_t entry_count = 0;           // entries in the index written
  bool ok() const { return problems.empty(); }
};

// The books of an installation, by book_index(kind).  A book left empty
// (std::nullopt) is not written and its files stay as they are; a book
// given with no lines is written as an empty file (the US one with a
// one-entry index).
using BookLines = std::array<std::optional<RecordLines>, kBookKindCount>;

// Builds the given books under `root` (a host directory; CALLBK/ and
// DXBOOKS/ are made below it when missing): ROOT/CALLBK/CALLBKC.DAT with
// ROOT/CALLBK/CALLBKC.IDX, ROOT/DXBOOKS/UK.CBK, ITALY.CBK, CANADA.CBK.
// An empty line is skipped.  Refuses (naming the line's origin): a line
// of 255 characters or more (256 with its line feed), a NUL, carriage
// return or 0x1A byte, an empty call, a US call without the US form or
// with characters after its third suffix letter, a UK/Italian/Canadian call
// that does not begin with G/I/V, two records with the same key (unless
// allowed), a book over 2^31 - 1 bytes, a block size that needs more than
// 32,767 entries, and a book with fewer than 90 % of the records of the one
// it replaces (unless `allow_shrink`).  The lines may be moved from; they are sorted in
// place.
BuildResult build_books(const std::string& root, BookLines& books,
                        const BuildOptions& options);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_BOOK_BUILD_H_
