// Importing the public US amateur licence dump into the US callbook.
//
// The US licensing authority publishes its amateur licence database weekly
// in full and daily as changes, each a zip of pipe-separated text files,
// one record a line, field 1 the record type and field 2 the unique system
// identifier that joins the files.  Three of them make a callbook: HD.dat
// (licence header: call, status, grant and expiry dates), AM.dat (operator
// class, previous call and class) and EN.dat (names and address).
//
// The sources are read in order, the full dump first: all HD, EN and AM
// lines of a system identifier in a later source replace that identifier's
// lines from the earlier ones, so a licence cancelled in a daily file
// leaves the book, and a vanity change moves the record to its new call.
// Each file is streamed once (a daily file's identifiers once more
// beforehand), keeping only small fixed-size facts per active licence; the
// record lines go into a RecordLines, which keeps them out of memory, so a
// full dump of 1.5 million licences fits a small computer.
//
// Of several active licences for one call the one granted last is taken.
// Every active licence with an entity record becomes one record line:
//
//   0 call (US key form)   1 last name, or the entity name of a club
//   2 name suffix          3 first name        4 middle initial
//   5 (empty)              6 grant date        7 expiry date (YYDDD)
//   8 street               9 city             10 state
//  11 ZIP (12345-6789)    12 operator class   13 previous call
//  14 previous class
//
// Classes are written as words: E EXTRA, A ADV, G GEN, T TECH, P TECH+,
// N NOVICE.  A previous call that no record of the book holds becomes a
// cross-reference "OLD KEY,NEWCALL", so looking the old call up leads to the
// station's record.  A comma inside a value becomes a space, control bytes
// too (the book format has no quoting), values are trimmed, and fields are
// cut so every line stays under 256 characters with its line feed.  A
// record that an embedded line break split over two physical lines is
// joined again when the field counts of the two add up.
#ifndef TALVEN_TOOLS_ULS_IMPORT_ULS_H_
#define TALVEN_TOOLS_ULS_IMPORT_ULS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "book/build.h"
#include "book/floors.h"
#include "book/outcome.h"
#include "records/record_lines.h"

namespace talven::tools {

// The most active licences of a dump an import takes, and the most system
// identifiers its daily files may name: three times the full dump of
// today and more, and few enough that the import stays within 512 MiB.
constexpr size_t kMaxLicences = 3000000;

// What an import found, counted per reason.
struct UlsStats {
  int64_t licences_read = 0;         // HD lines that are well formed
  int64_t inactive = 0;              // licence status other than A
  int64_t bad_call = 0;              // active, call not in the US form
  int64_t superseded = 0;            // active, a later grant holds the call
  int64_t without_entity = 0;        // active, no EN line for it
  int64_t without_amateur = 0;       // written without an AM line
  int64_t records_written = 0;
  int64_t cross_references = 0;
  int64_t previous_held = 0;         // previous call held again: no reference
  int64_t previous_bad = 0;          // previous call not in the US form
  int64_t previous_claimed = 0;      // a later grant names the same old call
  int64_t replaced = 0;              // lines of the full dump a daily replaced
  int64_t rejoined = 0;              // records joined from two physical lines
  ListedLines malformed;             // lines skipped in all files
  // Lines and malformed lines of every file read, for the floors.
  std::vector<FileTally> files;
};

// The dump read into the lines of a US book.
struct UlsImport {
  RecordLines lines;  // records and cross-references, unsorted
  UlsStats stats;
};

// Reads the sources (each a directory of unpacked files or a downloaded
// zip; the first the full dump, every later one a daily file, applied in
// order) into `out`.  Lines may end with LF or CR LF; fields past the ones
// read are ignored; a malformed line (too few fields, wrong record type, a
// system identifier that is not a number or is given twice, a date that is
// not MM/DD/YYYY) is skipped and counted.  Returns false with `error` set
// when a source is missing, ambiguous or cannot be read, or names more
// than kMaxLicences active licences (or its daily files more system
// identifiers); `out` is then incomplete and must not be written.  `progress` shows the reading on
// standard error.  `out.lines` spills into `spill_dir` (the installation).
bool read_uls_dump(const std::vector<std::string>& sources, UlsImport& out,
                   std::string* error, bool progress,
                   const std::string& spill_dir = "");

// The refusals (kMalformed) an import's counts call for (book/floors.h):
// a file of the full dump with no well-formed line, a file with more than
// 1 % of its lines malformed, more than 1 % of the chosen licences without
// an EN line.
std::vector<Refusal> uls_refusals(const UlsStats& stats);

// The table of an import's counts, in the order it is shown.
std::vector<CountRow> uls_counts(const UlsStats& stats);

// What `talven-book import-uls` and `update` ask for.
struct UlsRequest {
  std::vector<std::string> sources;  // the full dump, then daily files in order
  std::string root;                  // the installation
  BuildOptions options;              // block size, allow_shrink, progress, hooks
};

// Reads the sources as `read_uls_dump` does (its lines spilling into ROOT)
// and, unless the counts call for a refusal, builds the US book under ROOT
// from them with `build_books`.  The outcome holds the counts and the
// malformed lines once the sources were read; a source that cannot be
// read is refused (kSource), and then nothing else is.
Outcome import_uls(const UlsRequest& request);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_ULS_IMPORT_ULS_H_
