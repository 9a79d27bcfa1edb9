// Bringing an installation up to date from the public download sites.
//
// The US licensing authority publishes its amateur licence database below
// one base address (kUlsBase): the whole of it weekly as
// complete/l_amat.zip, and the changes of each day as daily/l_am_sun.zip
// ... daily/l_am_sat.zip, each replaced a week later.  The US book is made
// from the weekly file and the daily files made after it, oldest first; a
// daily file not made after the weekly one is of the week before, its
// changes are in the weekly file already, and it is left out.  When each
// was made, the file itself says: the first line of its `counts` member
// (uls/import_uls.h), by which the import judges the order too.  So every
// daily file the server has is fetched (each is small, and fetched once a
// week) and chosen by that date; the server's Last-Modified dates, which a
// mirror may have changed, choose only where a file has no such date, and
// where the two disagree the update says so.  Canada publishes its whole
// list nightly
// as one zip (kCanadaUrl).  A mirror holds the US files in the same layout
// below its own address, and Canada's file as canada/amateur_delim.zip
// below it.
//
// An update runs in two steps, for each book on its own: the US book from
// the US site, the Canada book from Canada's, so that a site that fails
// leaves the other book to be brought up to date.  `Updater::fetch` asks
// the server about every file of a book (HEAD, conditional on the copy
// held), downloads into the installation's cache (download_cache.h) what
// is new and needed, and says which files make the book and whether it
// is to be imported: when they are not the downloads it was last made
// from, or when the book is not the one the last update switched in
// (book_record.h: a `talven-book build` or an import by hand since), or
// when it was written in another encoding than the one asked for now, or
// with `force`, which takes the files held in the cache and asks no
// server.  `Updater::apply` hands the files of every book to be imported
// to its import (the `Appliers`: `import_appliers` gives the imports
// themselves, import_uls and import_ised, with the update's options), and
// records what it switched in once the import succeeded.  Nothing but the
// cache is written before the imports, and nothing at all for a dry run,
// so a failed download leaves its book as it was.  An import that refuses
// its files (they look wrong: a person must decide) is told apart from one
// that fails (the next update may succeed).
//
// Calling sequence, one Updater for one run:
//   UpdateSettings settings;             the command line's, then
//   read_update_settings(system, settings, &error);   ROOT/update.conf's
//   Updater updater(system, settings);
//   FetchReport fetched = updater.fetch();           once; takes the cache's
//                                        lock unless dry_run
//   ApplyReport applied =                 once, when fetched.error is empty
//       updater.apply(fetched, import_appliers(system, settings,
//                     updater.cache_opener(), updater.deadline()), &observer);
//   updater.record_run(record, &error);   once, last, unless dry_run
// The Updater owns its cache (and the lock, released when the Updater
// goes); the System and the observer must outlive the calls they are
// given to.  A fetch that fails for a book leaves that book's files in the
// cache as they were (a part cut short kept for the next run) and the book
// is not imported; an import that refuses or fails leaves its book as it
// was and its files unrecorded, so the next update imports them again; a
// record that cannot be written leaves the one before.
#ifndef TALVEN_TOOLS_UPDATE_UPDATE_H_
#define TALVEN_TOOLS_UPDATE_UPDATE_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "book/build.h"
#include "book/outcome.h"
#include "system/daily_time.h"
#include "records/text_encoding.h"
#include "update/book_record.h"
#include "io/deadline.h"
#include "io/named_files.h"
#include "update/download_cache.h"
#include "update/http_client.h"

namespace talven::tools {

constexpr const char* kUlsBase = "https://data.fcc.gov/download/pub/uls/";
constexpr const char* kCanadaUrl = "https://apc-cap.ic.gc.ca/datafiles/amateur_delim.zip";
// Where a mirror holds Canada's file, below its address.
constexpr const char* kMirrorCanadaPath = "canada/amateur_delim.zip";
// The settings file, below the installation's root.
constexpr const char* kUpdateSettingsFile = "update.conf";

struct UpdateSettings {
  std::string root;                     // the installation
  std::string uls_base = kUlsBase;      // ends with '/'
  std::string canada_url = kCanadaUrl;
  bool canada = false;                  // Canada's list too
  // The time of day of the daily update (schedule), when the settings
  // file gives one; update itself does not use it.
  std::optional<DailyTime> time;
  bool dry_run = false;                 // ask, download nothing, write nothing
  bool force = false;                   // import every book again from the
                                        // files held in the cache; no server
                                        // is asked
  bool progress = false;                // downloads shown on standard error
  HttpLimits limits;
  // The time by the clock here, seconds since 1970, that the servers'
  // dates are judged by (one further ahead than kDateSkewSeconds is not
  // believed); -1: they are not judged.
  int64_t now = -1;
  // What the imports are given: allow_shrink, progress, the test hooks,
  // and the encoding they write the books' text in (the command line
  // starts it at the system's, default_text_encoding, before update.conf).
  BuildOptions imports;
  TextEncoding text_encoding = TextEncoding::kUtf8;
};

// Makes `url` (http:// or https://, '/' added at its end when missing) the
// base address of the US files, and Canada's file kMirrorCanadaPath below
// it.  Returns false with `error` set for any other address.
bool set_update_source(UpdateSettings& settings, std::string_view url, std::string* error);

// Gives `to` the source of `from` (the addresses set_update_source set
// there), which is not checked again.
void take_update_source(const UpdateSettings& from, UpdateSettings& to);

// Reads ROOT/update.conf, when there is one, into `settings`: lines
// "KEY = VALUE", blank lines and lines beginning with '#' skipped; the keys
// are `source` (as set_update_source), `canada` (yes or no), `time` (as
// parse_daily_time takes it) and `text-encoding` (a name of
// kTextEncodingChoices); a key given twice takes its last value.
// Returns false with `error` naming the file and line for an unknown key, a bad
// value or a file that cannot be read.
bool read_update_settings(System& system, UpdateSettings& settings, std::string* error);

// The same for `text`, the contents of a settings file named `name` (the
// errors say "NAME:N: ..."); false also for a line longer than a record
// file's (io/record_file.h), as from the file.
bool parse_update_settings(std::string_view text, const std::string& name,
                           UpdateSettings& settings, std::string* error);

// The directory of the cache: ROOT/cache (ROOT\cache on Windows).
std::string update_cache_dir(const UpdateSettings& settings);

// One file of an update and what became of it.
struct UpdateFile {
  enum class Role { kWeekly, kDaily, kCanada };
  enum class State {
    kAsked,      // probed, to be fetched (only between the two steps)
    kUnchanged,  // the copy held is the server's version
    kFetched,    // downloaded whole
    kResumed,    // the rest of a download cut short was downloaded
    kWouldFetch, // dry run: would be downloaded
    kAbsent,     // a daily file the server does not have (with `force`:
                 // not held in the cache)
    kHeld,       // with `force`: held in the cache, the server not asked
    kFailed,     // see note
    kNotAsked,   // an earlier failure of its book ended the book's fetch
  };
  Role role = Role::kWeekly;
  std::string path;     // as shown: below the base address, or Canada's name
  std::string name;     // in the cache
  std::string url;
  State state = State::kNotAsked;
  FileStamp stamp;      // the version on the server, or held when unchanged
  int64_t bytes = 0;    // bytes downloaded
  std::string note;     // kFailed: the error
  // The server's Last-Modified date when it lay in the future and was not
  // believed (stamp.modified is -1 then); "" otherwise.
  std::string future_date;
  // When the file says it was made, from its counts member (YYYYMMDDHHMMSS
  // in the authority's time zone), once a copy is held; 0 when it has none
  // or no copy is held.
  uint64_t made = 0;
  // Not empty: a daily file that is not applied, as it was not made after
  // the weekly file, and why ("left out, ...").
  std::string left_out;
  // The addresses its requests were redirected to, each once, in order:
  // every host it was fetched from, beside the one asked.
  std::vector<std::string> redirected;
};

// The files that make one book, in the order its import takes them, and
// whether it is to be imported.
struct BookFiles {
  std::string book;                  // "us" or "canada"
  std::vector<size_t> files;         // indices into FetchReport::files
  std::vector<std::string> paths;    // their places in the cache
  std::vector<SourceFile> sources;   // the same with their versions
  // Not empty: the book's files could not all be had (the first failure);
  // the book is not imported, and the rest below means nothing.
  std::string error;
  // Why it is to be imported; none of them: its files are those it was
  // last made from, and it is the book that was switched in then.
  bool new_files = false;    // not the downloads it was last made from (or
                             // nothing is recorded), or one was fetched now
  std::string book_changed;  // the book is not what the last update switched
                             // in: "CALLBK/CALLBKC.DAT was modified since"
  std::string text_changed;  // it was written in another encoding than
                             // settings.text_encoding: "its text is in
                             // utf-8, not cp850"
  bool forced = false;       // `force`
  // What the update tells of the choice of the files beyond their states:
  // the server's dates and the files' own that disagree.
  std::vector<std::string> notes;
  bool changed() const {
    return new_files || !book_changed.empty() || !text_changed.empty() || forced;
  }
};

struct FetchReport {
  // Not empty: the update could not start (another one holds the cache,
  // or this build cannot download and `force` is not set), and `books` is
  // empty.
  std::string error;
  std::vector<UpdateFile> files;  // weekly, the daily files Sunday to
                                  // Saturday, Canada's
  std::vector<BookFiles> books;   // the US book, then Canada's (`canada`)
  // No error, and every book's files were had.
  bool ok() const;
};

// Each takes the verified zips of its book, in order, and imports them into
// the installation; returns what the import ended in (the book is as it
// was unless it is ok).
struct Appliers {
  std::function<Outcome(const std::vector<std::string>& zips)> us;      // weekly, daily...
  std::function<Outcome(const std::vector<std::string>& zips)> canada;  // the one list
};

// The imports themselves: the US book by import_uls from the zips, the
// Canada book by import_ised from its zip, both into settings.root with
// settings.imports, in settings.text_encoding, each zip opened by `opener`
// (Updater::cache_opener), the reading stopped at `deadline`
// (Updater::deadline).
Appliers import_appliers(System& system, const UpdateSettings& settings, SourceOpener opener,
                         Deadline deadline);

// What an update tells while it runs, for the command line to show as it
// goes (the results come back as values): `Updater::apply` calls
// `importing` right before the import of a book and `imported` right after
// it, with what the import ended in, for each book it imports, in order.
class UpdateObserver {
 public:
  virtual ~UpdateObserver() = default;
  // `book` is one of `fetched.books`.
  virtual void importing(const FetchReport& fetched, const BookFiles& book) = 0;
  virtual void imported(const BookFiles& book, const Outcome& outcome) = 0;
};

struct ApplyReport {
  enum class State {
    kApplied,     // imported, and recorded as what the book is made from
    kCurrent,     // its files are the ones it was last built from
    kWouldApply,  // dry run: would be imported
    kNotFetched,  // its files could not be had (BookFiles::error); as it was
    kRefused,     // the import refused the files; see `import`
    kFailed,      // the import failed (see `import`), or it could not be
                  // recorded (`note`)
  };
  struct Entry {
    std::string book;
    State state = State::kCurrent;
    Outcome import;    // kApplied, kRefused, kFailed: what the import ended in
    std::string note;  // kFailed after an import that was ok: why
  };
  bool ok = true;  // no entry refused, failed or not fetched
  std::vector<Entry> books;  // one for each of FetchReport::books, in order
};

// "US callbook", "Canada book": the book's name in messages.
const char* book_title(const std::string& book);

// The files below the installation's root that make `book`, as the
// imports write them: "CALLBK/CALLBKC.DAT" and "CALLBK/CALLBKC.IDX" for
// "us", "DXBOOKS/CANADA.CBK" for "canada".
std::vector<std::string> book_file_names(const std::string& book);

// The daily files to apply after the weekly file, as choose_daily_files
// chooses them.
struct DailyChoice {
  std::vector<size_t> chosen;  // indices into the daily files, in the order to apply
  // Not empty: the server's dates would have chosen or ordered other files
  // than the files' own, which were taken; says both.
  std::string disagreement;
};

// Of `dailies` (the daily files, Sunday to Saturday, each with its state,
// the server's version and, where a copy is held, `made`), those to apply
// after `weekly`.  A daily file comes after the weekly one when it was made
// after it: by their counts members' dates where both have one, else by
// the server's Last-Modified dates.  The files chosen go oldest first, by
// their counts members' dates where each of them has one, else by the
// server's (the order of the week for equal times).  Each one the server
// has that is not chosen gets its `left_out`; kAbsent ones are passed
// over.  Where the weekly file and every daily file the server has have
// both dates and the server's would choose or order otherwise,
// `disagreement` says so.  Returns false with `error` set when a file
// whose server date is needed came without one, or with one in the
// future (future_date), so the order cannot be told.
bool choose_daily_files(const UpdateFile& weekly, std::span<UpdateFile> dailies,
                        DailyChoice& choice, std::string* error);

class Updater {
 public:
  // Every call goes to `system`, which must outlive the object.
  Updater(System& system, UpdateSettings settings);

  // The first step: every book's files, each book on its own (a book
  // whose fetch fails has its `error`; its files after the failure are
  // kNotAsked).  Takes the cache's lock unless `dry_run`.
  FetchReport fetch();

  // The second step, for a report of `fetch` without `error`: imports each
  // book that is to be imported with `appliers`, whatever became of the
  // others, telling `observer` (when given) of each import.
  ApplyReport apply(const FetchReport& fetched, const Appliers& appliers,
                    UpdateObserver* observer = nullptr);

  // Records how the run ended, for `talven-book status` (book_record.h).
  // Returns false with `error` set when the record cannot be written.
  bool record_run(const RunRecord& record, std::string* error);

  // Opens a download of the cache for an import, as the cache holds it
  // (DownloadCache::open_download); valid while the Updater lives.
  SourceOpener cache_opener() const;

  // The end of the run's --time-limit, from the start of `fetch`: the
  // downloads and the imports together keep to it.
  const Deadline& deadline() const { return deadline_; }

 private:
  // The files of `book` from the server (probed, chosen, downloaded), or
  // with `force` from the cache alone.  Each returns false with
  // book.error set at the first failure.
  bool ask_server(HttpClient& http, FetchReport& report, BookFiles& book);
  bool take_held(FetchReport& report, BookFiles& book);
  // Of the candidates, once each has its state and version, the files that
  // make `book`: Canada's one list, or the weekly file and the daily files
  // after it, oldest first (choose_daily_files, with the dates the copies
  // held give; one whose counts member cannot be read gives none).
  // Returns false with book.error set when the order of the daily files
  // cannot be told.
  bool choose_book_files(FetchReport& report, BookFiles& book);
  // Sets why `book` is to be imported, from what `records` hold of it and
  // from the book in place.
  void judge(const FetchReport& report, BookFiles& book, const std::vector<BookRecord>& records);
  // Records what the import of `book` just switched in.  Returns false
  // with `error` set when the book cannot be read or the record written.
  bool record_book(const BookFiles& book, std::string* error);

  System& system_;
  UpdateSettings settings_;
  DownloadCache cache_;
  Deadline deadline_;
};

// How to do an update by hand (for a build without libcurl): the addresses
// to download, where to put them, and the import commands to run (with
// --text-encoding where settings.text_encoding is not the system's).
std::string manual_update_steps(System& system, const UpdateSettings& settings);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_UPDATE_UPDATE_H_
