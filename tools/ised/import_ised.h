// Importing Canada's public amateur certificate list into the Canada book.
//
// The licensing authority publishes the whole list nightly as a zip
// (amateur_delim.zip) holding amateur_delim.txt, one certificate a line in
// the layout ised_fields.h describes.  The import reads the list once, line
// by line, from the zip, from the text file itself or from a directory
// holding it, and makes one record line of the Canada book of every row
// that is well formed and names a call not given before.  Rows it refuses
// are counted by reason and listed by FILE:LINE, so that a caller can judge
// the list as a whole before it replaces a book.
#ifndef TALVEN_TOOLS_ISED_IMPORT_ISED_H_
#define TALVEN_TOOLS_ISED_IMPORT_ISED_H_

#include <cstdint>
#include <string>
#include <vector>

#include "io/record_file.h"

namespace talven::tools {

// The name of the list inside the zip and in a directory (matched without
// regard to case).
constexpr const char* kIsedListName = "amateur_delim.txt";

// What an import found.  Every row read is refused for exactly one reason
// or written: rows_read = wrong_field_count + not_canadian + given_twice +
// records_written, and well_formed = rows_read - wrong_field_count -
// not_canadian.
struct IsedStats {
  int64_t rows_read = 0;          // lines after the header, blank ones not
  int64_t well_formed = 0;        // the header's field count, a Canadian call
  int64_t wrong_field_count = 0;  // refused: not as many fields as the header
  int64_t not_canadian = 0;       // refused: the call is not a Canadian call
  int64_t given_twice = 0;        // refused: an earlier row gives the call
  int64_t records_written = 0;
  int64_t clubs = 0;              // records of clubs, among those written
  // "FILE:LINE: why", the first kMaxListedRefusals of them.
  std::vector<std::string> refused_lines;
};

constexpr size_t kMaxListedRefusals = 100;

// The list read into the lines of the Canada book.
struct IsedImport {
  std::vector<RecordLine> lines;  // records in the list's order, unsorted
  IsedStats stats;
};

// Reads the list from `source`: a zip archive (recognised by its first
// bytes) holding an entry named amateur_delim.txt without regard to case,
// in any folder of the archive; a directory holding amateur_delim.txt
// (same rule); or the text file itself.  Returns false with `error` set
// when the source cannot be opened or read whole, holds no list, its
// header lacks a column, or it is a zip and this build reads no zip files;
// `out` is then incomplete and must not be written.  `progress` shows the
// reading on standard error.
bool read_ised_list(const std::string& source, IsedImport& out,
                    std::string* error, bool progress);

// Prints the statistics of an import to standard error.
void print_ised_stats(const IsedStats& stats);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_ISED_IMPORT_ISED_H_
