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
// The files are Windows-1252 text with CR LF line ends; a file that starts
// with a UTF-8 byte-order mark (saved again by an editor) is read as
// UTF-8.  The book is written in the encoding asked for (UTF-8 unless
// told otherwise; records/text_encoding.h), its fields fitted in the
// book's bytes.  A line break inside a value is
// written as CR CR LF, and a value may hold several, with empty lines
// between: every physical line that does not start a record of the file
// (its record type and '|') continues the record before it, as long as the
// field counts allow, and the break becomes one space.
//
// A licence is active when its status is A and its expiry date has not
// passed.  The dump keeps status A through the two years of grace after
// expiry, so a licence whose expiry is before the dump's date (from the
// `counts` member of the last source that has one, else today's date as
// the caller gives it) is left out and counted.  No past date is ever
// written as an expiry: one before today's date is left empty.  Of several
// active licences for one call the one granted last is taken.  Only the
// licensee's own EN row (entity type L) makes the record; the rows of
// contacts and other parties are counted by type and skipped.  Every
// active licence with its licensee row becomes one record line:
//
//   0 call (US key form)   1 last name, or the entity name of a club
//   2 name suffix          3 first name        4 middle initial
//   5 (empty)              6 grant date        7 expiry date (YYDDD)
//   8 street, or PO BOX N  9 city             10 state
//  11 ZIP (12345-6789)    12 operator class   13 previous call
//  14 previous class
//
// Classes are written as words: E EXTRA, A ADV, G GEN, T TECH, P TECH+,
// N NOVICE.  A previous call that no record of the book holds becomes a
// cross-reference "OLD KEY,NEWCALL", so looking the old call up leads to the
// station's record.  A comma inside a value becomes a space, control bytes
// too (the book format has no quoting), values are trimmed, and fields are
// cut at character boundaries so every line stays under 256 bytes with its
// line feed.
//
// A daily file that holds no HD, AM or EN file (the authority's zip of a
// day without changes holds only its `counts` member), or empty ones, is a
// day without changes.  Where a source has a `counts` member, the line
// feeds of each data file read are compared with it.  Before any data
// file is read, the names and counts members of the sources are judged:
// the full dump first, then the daily files since it, oldest first.
#ifndef TALVEN_TOOLS_ULS_IMPORT_ULS_H_
#define TALVEN_TOOLS_ULS_IMPORT_ULS_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "book/build.h"
#include "book/floors.h"
#include "book/outcome.h"
#include "io/deadline.h"
#include "io/named_files.h"
#include "records/record_lines.h"
#include "uls/uls_fields.h"

namespace talven::tools {

// The most active licences of a dump an import takes, and the most system
// identifiers its daily files may name: three times the full dump of
// today and more, and few enough that the import stays within 512 MiB.
constexpr size_t kMaxLicences = 3000000;

// A data file that a counts member lists: the lines it gives and the line
// feeds the file held (-1 when the source holds no such file).
struct CountedFile {
  std::string name;  // "l_am_mon.zip:HD.dat"
  int64_t counted = 0;
  int64_t read = 0;
};

// The refusal (kSource) of a file whose line feeds differ from its counts
// member's ("l_amat.zip:EN.dat: 1,000 lines, but the counts member gives
// 1,200 lines; ..."), or of one missing though the member gives it lines;
// nullopt when they agree.  No override lets it through: the file was cut
// short or changed after it was made.
std::optional<Refusal> counts_refusal(const CountedFile& file);

// A source as the import judges it before reading it in full: the kind
// its name gives, the kind its counts member gives, and when that member
// says the zip was made.
struct SourceFacts {
  std::string path;                      // as given
  DumpKind by_name = DumpKind::kUnknown;
  DumpKind by_counts = DumpKind::kUnknown;
  uint64_t made = 0;                     // YYYYMMDDHHMMSS, 0 when unknown
};

// The refusal (kSource, no override) of sources that are not the full dump
// followed by the daily files since it, oldest first, or nullopt when they
// are.  A source is the full
// dump or a daily file by its name (dump_kind_of_name) and by its counts
// member's folder; it is refused when neither tells, or when they differ.
// The first must be the full dump, and no later one may be; a daily file
// alone is refused; where counts members give the dates, a daily file must
// be newer than the full dump and than the daily file before it.  The
// refusal names the source and shows the right order where there is one.
std::optional<Refusal> source_order_refusal(const std::vector<SourceFacts>& sources);

// The facts of the source `path` (a zip or a directory of unpacked files),
// from its name and its counts member alone: no data file is read.  A
// source without a counts member, or with one that gives no date, has
// by_counts kUnknown and made 0.  Returns nullopt with `error` set when the
// source cannot be opened, is ambiguous, or its counts member cannot be
// read or is larger than any the authority writes.  A zip is opened by
// `opener` when one is given (as UlsReadOptions::open_source).
std::optional<SourceFacts> read_source_facts(System& system, const std::string& path,
                                             const SourceOpener& opener, std::string* error);

// What an import found, counted per reason.
struct UlsStats {
  int64_t licences_read = 0;         // HD lines that are well formed
  int64_t inactive = 0;              // licence status other than A
  int64_t expired = 0;               // status A, expiry before the dump's date
  int64_t bad_call = 0;              // active, call not in the US form
  int64_t superseded = 0;            // active, a later grant holds the call
  int64_t without_entity = 0;        // active, no licensee's EN row for it
  int64_t without_amateur = 0;       // written without an AM line
  int64_t expiry_left_out = 0;       // written without its expiry, before today
  int64_t records_written = 0;
  int64_t cross_references = 0;
  int64_t previous_held = 0;         // previous call held again: no reference
  int64_t previous_bad = 0;          // previous call not in the US form
  int64_t previous_claimed = 0;      // a later grant names the same old call
  int64_t replaced = 0;              // lines of the full dump a daily replaced
  int64_t rejoined = 0;              // records joined from several physical lines
  // EN rows that are not the licensee's, by kOtherEntityTypes.
  std::array<int64_t, kOtherEntityTypes.size()> other_entities{};
  ListedLines malformed;             // lines skipped in all files
  // Lines and malformed lines of every file read, for the floors.
  std::vector<FileTally> files;
  // The daily files without changes, as named on the command line.
  std::vector<std::string> days_without_changes;
  // The date the licences were judged at (YYYYMMDD), and where it came
  // from: a counts member, or today's date.
  uint32_t dump_date = 0;
  bool dump_date_from_counts = false;
  // Every data file a counts member lists, with the line feeds read.
  std::vector<CountedFile> counted;
  // The encoding the records were written in, and the characters of their
  // values that it lacks.
  TextEncoding text_encoding = TextEncoding::kUtf8;
  TextTally text;
};

// The dump read into the lines of a US book.
struct UlsImport {
  RecordLines lines;  // records and cross-references, unsorted
  UlsStats stats;
  bool out_of_time = false;  // the reading stopped at its deadline
};

// How the dump is read.
struct UlsReadOptions {
  // Today's date as YYYYMMDD, from the caller's clock: the date the
  // licences are judged at when no source has a counts member with a date,
  // and the date before which no expiry is written.  Required.
  uint32_t today = 0;
  bool progress = false;        // show the reading on standard error
  std::string spill_dir;        // where `out.lines` spills (the installation)
  // How the zips are opened (update: through the cache it holds); empty:
  // by their paths.
  SourceOpener open_source;
  // The reading stops when it passes (update's --time-limit).
  Deadline deadline = {};
  TextEncoding text_encoding = TextEncoding::kUtf8;  // the book's text
};

// The most lines a data file of a source without a counts member is read
// to: far more than a dump of kMaxLicences active licences holds, so that
// a file of nothing but line feeds ends soon.  A file that a counts member
// lists is read to one line past the ones it gives (and no further than
// this).
constexpr int64_t kMaxDumpLines = 8 * static_cast<int64_t>(kMaxLicences);

// Reads the sources (each a directory of unpacked files or a downloaded
// zip; the first the full dump, every later one a daily file, applied in
// order) into `out`.  Lines may end with LF or CR LF; fields past the ones
// read are ignored; a malformed record (too few fields, wrong record type, a
// system identifier that is not a number or is given twice, a date that is
// not MM/DD/YYYY) is skipped and counted.  Returns false with `error` set
// when a source does not exist, is ambiguous or cannot be read, when the
// sources are not in order (source_order_refusal; judged before any data
// file is read), when a daily file holds some of HD, AM and EN but not
// all, when the dump names more than kMaxLicences active licences (or its
// daily files more system identifiers), when a data file holds more lines
// than its counts member gives (or, without one, than kMaxDumpLines: the
// reading stops there, and the one message says so), when the deadline
// passed (`out.out_of_time`), or when `options.today` is 0; `out` is then
// incomplete and must not be written.
bool read_uls_dump(System& system, const std::vector<std::string>& sources,
                   const UlsReadOptions& options,
                   UlsImport& out, std::string* error);

// The refusals an import's counts call for: a file of the full dump with
// no well-formed line, a file with more than 1 % of its lines malformed,
// more than 1 % of the chosen licences without the licensee's EN row
// (kMalformed, book/floors.h), and every file whose line feeds differ from
// its counts member's (counts_refusal).
std::vector<Refusal> uls_refusals(const UlsStats& stats);

// The table of an import's counts, in the order it is shown.
std::vector<CountRow> uls_counts(const UlsStats& stats);

// The lines an import shows beside its counts: the daily files without
// changes ("without changes: l_am_tue.zip") and the date the licences were
// judged at, and where it came from.
std::vector<std::string> uls_remarks(const UlsStats& stats);

// What `talven-book import-uls` and `update` ask for.
struct UlsRequest {
  std::vector<std::string> sources;  // the full dump, then daily files in order
  std::string root;                  // the installation
  BuildOptions options;              // block size, allow_shrink, progress, hooks
  // Today's date as YYYYMMDD from the caller's clock (UlsReadOptions).
  uint32_t today = 0;
  SourceOpener open_source = {};  // as UlsReadOptions has them
  Deadline deadline = {};
  // The encoding of the book's text; the command line gives the system's
  // (default_text_encoding) unless told otherwise.
  TextEncoding text_encoding = TextEncoding::kUtf8;
};

// Refuses a ROOT that is not a directory (kRoot, book/build.h) before any
// source is opened; then reads the sources as `read_uls_dump` does (its
// lines spilling into ROOT) and, unless the counts call for a refusal,
// builds the US book under ROOT from them with `build_books`.  The outcome
// holds the counts (with the book's text, add_text_summary), the remarks
// and the malformed lines once the sources were read; a source that is
// missing, cannot be read or is out of order is refused (kSource), and
// then nothing else is; a reading stopped at the deadline fails (the next
// update may succeed).
Outcome import_uls(System& system, const UlsRequest& request);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_ULS_IMPORT_ULS_H_
