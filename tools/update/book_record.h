// What an update records in the installation's cache, for the next update
// and for `talven-book status`:
//
//   ROOT/cache/applied       for each book that an update switched in: the
//                            downloads it was made from (with the server's
//                            versions), the identity of every file switched
//                            in (size, modification time, a checksum), its
//                            record count and when it was switched in
//   ROOT/cache/last-update   when the last update ended, how (succeeded,
//                            failed, refused) and its messages
//
// Both are text, one fact a line, fields separated by tabs, and each is
// replaced whole with one rename (DownloadCache::write_record), so a reader
// finds the old record or the new one, whatever stopped the writer.
//
// The identity tells whether a book is still the one an update switched
// in: a book written since by anything else (`talven-book build`, an
// import by hand, a copy) differs in its size, its modification time or
// its checksum, and the next update imports it again.
#ifndef TALVEN_TOOLS_UPDATE_BOOK_RECORD_H_
#define TALVEN_TOOLS_UPDATE_BOOK_RECORD_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "update/download_cache.h"

namespace talven::tools {

// One file of a book as it stood when it was looked at.
struct FileIdentity {
  std::string name;          // below ROOT, '/' between the parts:
                             // "CALLBK/CALLBKC.DAT"
  int64_t size = -1;         // bytes; -1: no regular file by that name
  int64_t modified = 0;      // modification time in nanoseconds, as the
                             // file system keeps it; 0 with size -1
  uint64_t checksum = 0;     // of the bytes (64-bit FNV-1a); 0 with size -1
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of ROOT/`name`, read whole for its checksum.  A name that
// holds no regular file gives size -1.  Returns nullopt with `error` set
// ("PATH: reason") when the file is there but cannot be read.
std::optional<FileIdentity> identify_file(System& system, const std::string& root,
                                          const std::string& name,
                                          std::string* error);

// How `now` differs from `recorded` (the same file), for a message: "is
// missing", "is 1,234 bytes, not 5,678", "was modified since", "holds
// other bytes"; empty when they are the same.
std::string identity_difference(const FileIdentity& recorded, const FileIdentity& now);

// A download a book was made from.
struct SourceFile {
  std::string path;  // as shown: "complete/l_amat.zip"
  std::string name;  // in the cache: "l_amat.zip"
  FileStamp stamp;   // the server's version of it
};

// True when `a` and `b` name the same downloads, in the same order, each
// of the same version (equal ETags, dates and sizes).
bool same_sources(const std::vector<SourceFile>& a, const std::vector<SourceFile>& b);

// What an update switched in for one book.
struct BookRecord {
  std::string book;                  // "us" or "canada"
  std::vector<SourceFile> sources;   // in the order the import took them
  std::vector<FileIdentity> files;   // every file switched in
  int64_t records = -1;              // records in the book; -1 unknown
  int64_t switched = 0;              // when, in seconds since 1970 (UTC)
  // The encoding its text was written in (text_encoding_name); "" in a
  // record of a talven-book that wrote every book in UTF-8 and said none.
  std::string text_encoding = "";
};

// How the book of `record` under `root` now differs from what was switched
// in, for a message: the first file that differs and how ("CALLBK/CALLBKC.DAT
// was modified since", "... cannot be read (reason)"); empty when every file
// is as recorded.
std::string book_difference(System& system, const std::string& root, const BookRecord& record);

// How an update ended.
struct RunRecord {
  enum class Result {
    kSucceeded,  // every book is up to date
    kFailed,     // a download, an import or a write failed: the next run may
                 // succeed
    kRefused,    // an import refused its files: a person must decide
  };
  int64_t ended = 0;  // seconds since 1970 (UTC)
  Result result = Result::kSucceeded;
  std::vector<std::string> messages;  // what went wrong, one line each
};

// "succeeded", "failed", "refused".
const char* result_word(RunRecord::Result result);

// The applied file's text for `records`: a comment, then for each book a
// line "book BOOK SWITCHED RECORDS", a line "text BOOK ENCODING" when the
// record names its encoding, a line "source BOOK PATH NAME ETAG
// LAST-MODIFIED MODIFIED SIZE URL" for each download and a line "file BOOK
// NAME SIZE MODIFIED CHECKSUM" for each file (the fields separated by
// tabs, the checksum in hexadecimal), every value's control bytes made
// spaces.
std::string book_records_text(const std::vector<BookRecord>& records);

// The books an applied file's `text` records, in its order.  Lines end at
// LF or CR LF; comments (#), lines of other forms, lines of a book other
// than the "book" line before them and books without a download or a file
// are left out, so a record of another form (an older talven-book's) is
// taken as none and the book is imported once again.
std::vector<BookRecord> parse_book_records(std::string_view text);

// The books recorded in `cache`'s applied file; none when there is none.
std::vector<BookRecord> read_book_records(const DownloadCache& cache);

// Replaces `record.book`'s record in the applied file by `record`, keeping
// the other books'.  Returns false with `error` set when it cannot be
// written; the file is then as it was.
bool write_book_record(DownloadCache& cache, const BookRecord& record, std::string* error);

// The last-update file's text: "ended SECONDS", "result WORD" and a
// "message TEXT" line for each message, tab-separated, control bytes made
// spaces.
std::string run_record_text(const RunRecord& record);

// The run a last-update file's `text` records; nullopt without a whole
// "ended" and a known "result" line.
std::optional<RunRecord> parse_run_record(std::string_view text);

// The last run recorded in `cache`; nullopt when none is.
std::optional<RunRecord> read_run_record(const DownloadCache& cache);

// Replaces the record of the last run by `record`.  Returns false with
// `error` set when it cannot be written; the file is then as it was.
bool write_run_record(DownloadCache& cache, const RunRecord& record, std::string* error);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_UPDATE_BOOK_RECORD_H_
