// Building an installation's books, block index and WP files in memory.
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
// as it was.  `talven-book build`, `wp`, `synth` and `import-uls` all go
// through these two functions.
#ifndef TALVEN_TOOLS_BOOK_BUILD_H_
#define TALVEN_TOOLS_BOOK_BUILD_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace talven::tools {

// One record line, without its line end.  `origin` names where it came
// from ("us.txt:12") and starts every message about it; when it is empty
// the messages say "US book record 12" (the line's place in its vector,
// counted from 1).
struct RecordLine {
  std::string text;
  std::string origin;
};

struct BuildOptions {
  // Bytes per block of the US callbook; 0 chooses the smallest power of
  // two from 4096 up that keeps the index within 32,767 entries.  A value
  // given must be from 1 to 99,999,999 (the header holds 8 digits).
  int64_t block_size = 0;
  // Keeps records whose keys are equal (the first given stays first)
  // instead of refusing them.
  bool allow_duplicates = false;
  // Reports the stages and the writing on standard error.  The command line
  // sets it only when standard error is a terminal.
  bool progress = false;
};

// What a build did: `problems` is empty on success; otherwise it lists
// every refusal as "ORIGIN: message" and nothing was written.
struct BuildResult {
  std::vector<std::string> problems;
  std::vector<std::string> written;  // host paths of the files written
  int64_t block_size = 0;            // block size of the index written, or 0
  int64_t entry_count = 0;           // entries in the index written
  bool ok() const { return problems.empty(); }
};

// The books of an installation, indexed by BookKind (BOOK_US = 0, BOOK_UK,
// BOOK_ITALY, BOOK_CANADA).  A book left empty (std::nullopt) is not
// written and its files stay as they are; a book given with no lines is
// written as an empty file (the US one with a one-entry index).
using BookLines = std::array<std::optional<std::vector<RecordLine>>, 4>;

// Builds the given books under `root` (a host directory; CALLBK/ and
// DXBOOKS/ are made below it when missing): ROOT/CALLBK/CALLBKC.DAT with
// ROOT/CALLBK/CALLBKC.IDX, ROOT/DXBOOKS/UK.CBK, ITALY.CBK, CANADA.CBK.
// Refuses (naming the line's origin): an empty line is skipped, but a line
// of 255 characters or more (256 with its line feed), a NUL, carriage
// return or 0x1A byte, an empty call, a US call without the US form or
// with characters after its third suffix letter, a UK/Italian/Canadian call
// that does not begin with G/I/V, two records with the same key (unless
// allowed), a book over 2^31 - 1 bytes, and a block size that needs more
// than 32,767 entries.  The lines may be moved from; they are sorted in
// place.
BuildResult build_books(const std::string& root, BookLines& books,
                        const BuildOptions& options);

// One WP text: the call (1 to 6 ASCII letters and digits; small letters
// become capitals) and the text printed for it (at most 162 bytes, no NUL,
// carriage return or line feed).
struct WpLine {
  std::string call;
  std::string text;
  std::string origin;  // as for RecordLine; "WP record N" when empty
};

// Builds ROOT/wp/WP_SYS.NDX (10-byte entries in the program's WP key
// order) and ROOT/wp/WP.SYS (194-byte records, 32 spaces then the text,
// filled with zero bytes), refusing bad calls, long texts and two texts
// for one call.  Same contract for problems and writing as build_books.
BuildResult build_wp(const std::string& root, std::vector<WpLine>& lines,
                     const BuildOptions& options);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_BOOK_BUILD_H_
