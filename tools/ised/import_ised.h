// Importing Canada's public amateur certificate list into the Canada book.
//
// The licensing authority publishes the whole list nightly as a zip
// (amateur_delim.zip) holding amateur_delim.txt, one certificate a line in
// the layout ised_fields.h describes.  The import reads the list once, line
// by line, from the zip, from the text file itself or from a directory
// holding it, and makes one record line of the Canada book of every row
// that is well formed and names a call not given before.  The list's text
// is decoded once, for the whole list: as UTF-8 where every line is valid
// UTF-8, else (a list saved in Latin-1 or Windows-1252) as Windows-1252;
// the book holds it in the encoding asked for.  Rows it refuses
// are counted by reason and listed by FILE:LINE, so that a caller can judge
// the list as a whole before it replaces a book.
#ifndef TALVEN_TOOLS_ISED_IMPORT_ISED_H_
#define TALVEN_TOOLS_ISED_IMPORT_ISED_H_

#include <cstdint>
#include <string>
#include <vector>

#include "book/build.h"
#include "book/floors.h"
#include "book/outcome.h"
#include "io/deadline.h"
#include "io/named_files.h"
#include "records/record_lines.h"

namespace talven::tools {

// The name of the list inside the zip and in a directory (matched without
// regard to case, at the top level).
constexpr const char* kIsedListName = "amateur_delim.txt";

// The most rows of certificates an import reads: many times the public
// list of today, and few enough that the import stays within 512 MiB and
// a list without end (a pipe) ends.
constexpr size_t kMaxCertificates = 2000000;
// The most lines, blank ones included, it reads, so that a list of nothing
// but line feeds ends soon too.
constexpr int64_t kMaxListLines = 4 * static_cast<int64_t>(kMaxCertificates);

// What an import found.  Every row read is refused for exactly one reason
// or written: list.lines = wrong_field_count + not_canadian + given_twice +
// records_written, and list.malformed = refused.count is the sum of the
// three reasons.
struct IsedStats {
  // The list's name in messages, its rows (lines after the header, blank
  // ones not) and those refused, for the floors.
  FileTally list;
  int64_t wrong_field_count = 0;  // refused: not as many fields as the header
  int64_t not_canadian = 0;       // refused: the call is not a Canadian call
  int64_t given_twice = 0;        // refused: an earlier row gives the call
  int64_t records_written = 0;
  int64_t clubs = 0;              // records of clubs, among those written
  ListedLines refused;            // the rows refused, for every reason
  // The first line that is not valid UTF-8, 0 when the whole list is; the
  // records written whose text beyond ASCII was then read as Windows-1252.
  int64_t first_not_utf8 = 0;
  int64_t read_as_windows_1252 = 0;
  // The encoding the records were written in, and the characters of their
  // values that it lacks.
  TextEncoding text_encoding = TextEncoding::kUtf8;
  TextTally text;
};

// The list read into the lines of the Canada book.
struct IsedImport {
  RecordLines lines;  // records, unsorted
  IsedStats stats;
  bool out_of_time = false;  // the reading stopped at its deadline
};

// Reads the list from `source`: a zip archive (a regular file recognised by
// its first bytes) or a directory holding amateur_delim.txt at its top
// level, the name matched without regard to case (io/named_files.h); or
// the text file itself, which may be a pipe too.  Lines and refusals name the list as FILE:LINE, FILE being
// "ZIP:ENTRY", "DIR/ENTRY" or the text file's path as given.  Returns
// false with `error` set when the source cannot be opened or read whole,
// holds no list, holds two names for it that differ only in case, its
// header lacks a column, it is a zip and this build reads no zip files, or
// it has more than kMaxCertificates rows or kMaxListLines lines (the
// reading stops there), or `deadline` passed (`out.out_of_time`); `out` is
// then incomplete and must not be written.  The records are written in
// the encoding `book`.  `progress` shows the reading on standard error;
// `opener`, when given, opens the zip (a list held in the cache).
bool read_ised_list(System& system, const std::string& source, TextEncoding book,
                    IsedImport& out, std::string* error, bool progress,
                    const SourceOpener& opener = {}, const Deadline& deadline = {});

// The refusals (kMalformed) an import's counts call for (book/floors.h): a
// list with no well-formed row, or with more than 1 % of its rows refused.
std::vector<Refusal> ised_refusals(const IsedStats& stats);

// The table of an import's counts, in the order it is shown.
std::vector<CountRow> ised_counts(const IsedStats& stats);

// The line an import shows beside its counts when the list is not UTF-8:
// "LIST:LINE is not UTF-8, so the whole list was read as Windows-1252";
// none for a list that is.
std::vector<std::string> ised_remarks(const IsedStats& stats);

// What `talven-book import-ised` and `update` ask for.
struct IsedRequest {
  std::string source;    // the zip, the list, or a directory holding it
  std::string root;      // the installation
  BuildOptions options;  // allow_shrink, progress, hooks
  // The encoding of the book's text; the command line gives the system's
  // (default_text_encoding) unless told otherwise.
  TextEncoding text_encoding = TextEncoding::kUtf8;
  SourceOpener open_source = {};  // as read_ised_list takes them
  Deadline deadline = {};
};

// Refuses a ROOT that is not a directory (kRoot, root_refusal in
// book/build.h) before the list is opened; then reads the list as
// `read_ised_list` does and, unless the counts call for a refusal, builds
// the Canada book under ROOT from it with `build_books`.
// The outcome holds the counts (with the book's text, add_text_summary),
// the remarks and the refused rows once the list was read; a source that
// cannot be read is refused (kSource), and then nothing else is; a reading
// stopped at the deadline fails.
Outcome import_ised(System& system, const IsedRequest& request);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_ISED_IMPORT_ISED_H_
