// Importing the public US amateur licence dump into the US callbook.
//
// The US licensing authority publishes its amateur licence database as
// pipe-separated text files, one record a line, field 1 the record type and
// field 2 the unique system identifier that joins the files.  Three of them
// make a callbook: HD.dat (licence header: call, status, grant and expiry
// dates), AM.dat (operator class, previous call and class) and EN.dat
// (names and address).  The import reads each file once, line by line,
// keeping only small fixed-size facts per active licence, so a full dump of
// about 1.5 million licences per file fits in a few hundred megabytes.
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
// station's record.  Commas and control bytes inside values become spaces
// (the book format has no quoting) and fields are cut so every line stays
// under 256 characters with its line feed.
#ifndef TALVEN_TOOLS_ULS_IMPORT_ULS_H_
#define TALVEN_TOOLS_ULS_IMPORT_ULS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/record_file.h"

namespace talven::tools {

// What an import found, counted per reason.
struct UlsStats {
  int64_t licences_read = 0;         // HD.dat lines that are well formed
  int64_t inactive = 0;              // licence status other than A
  int64_t bad_call = 0;              // active, call not in the US form
  int64_t superseded = 0;            // active, a later grant holds the call
  int64_t without_entity = 0;        // active, no EN.dat line for it
  int64_t without_amateur = 0;       // written without an AM.dat line
  int64_t records_written = 0;
  int64_t cross_references = 0;
  int64_t previous_held = 0;         // previous call held again: no reference
  int64_t previous_bad = 0;          // previous call not in the US form
  int64_t previous_claimed = 0;      // a later grant names the same old call
  int64_t malformed = 0;             // lines skipped in all three files
  // "FILE:LINE: why", the first kMaxListedMalformed of them.
  std::vector<std::string> malformed_lines;
};

constexpr size_t kMaxListedMalformed = 100;

// The dump read into the lines of a US book.
struct UlsImport {
  std::vector<RecordLine> lines;  // records and cross-references, unsorted
  UlsStats stats;
};

// Reads HD.dat, AM.dat and EN.dat from `dump_dir` (names matched without
// regard to case) into `out`.  Lines may end with LF or CR LF; fields past
// the ones read are ignored; a malformed line (too few fields, wrong record
// type, a system identifier that is not a number or is given twice, a date
// that is not MM/DD/YYYY) is skipped and counted.  Returns false with
// `error` set when a file is missing or cannot be read; `out` is then
// incomplete and must not be written.  `progress` shows the reading on
// standard error.
bool read_uls_dump(const std::string& dump_dir, UlsImport& out,
                   std::string* error, bool progress);

// Prints the statistics of an import to standard error.
void print_uls_stats(const UlsStats& stats);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_ULS_IMPORT_ULS_H_
