// The downloads an installation keeps, in ROOT/cache/:
//
//   NAME              a whole download whose zip archive passed its checks
//   NAME.info         where it came from and what the server said of it
//   .NAME.part        a download under way or cut short, to be resumed
//   .NAME.part.info   the same, for the version the part belongs to
//   applied           what the updates switched in, by book, and
//   last-update       how the last update ended (update/book_record.h)
//   .lock             locked while an update runs
//
// Every file here is opened relative to the directory, held open, and
// never through a symbolic link: a link found where the cache keeps a
// file is refused by name, so whoever else may write here cannot turn the
// update's writes on a file elsewhere.  What an update makes here belongs
// to the installation's owner, also when root runs it, and locking takes
// only read access to .lock, so no run locks the owner out.  Each run
// removes what killed runs left (the temporaries of records, the info of a
// part that is gone), and reads every copy it holds through once: one that
// fails its checks is removed and fetched anew.
//
// A download goes to its part file.  Only when it is whole and its zip
// archive passes `ZipArchive::verify` is it synced and renamed to NAME, and
// its info written after it, so NAME is always a verified file: the new
// one or the one held before.  (Should the run end between the two, the
// old info no longer matches the new file, and the file is fetched again.)
// A part cut short stays, with its info, and the next download of the same
// version asks the server for the rest only.
//
// Calling sequence:
//   DownloadCache cache(system, ROOT/cache, now);   nothing is made or read
//   cache.held(NAME), cache.read_record(NAME)       any time: they only read
//   cache.lock(&error);                  before anything is written; once
//   cache.sound(NAME), cache.refresh(NAME, head)    read, and with the lock
//                                        remove a copy that fails / rewrite
//                                        an info that changed
//   cache.download(http, NAME, remote, progress)   any number, with the lock
//   cache.write_record(NAME, text, &error)          takes the lock itself
//   cache.notes()                        what it removed, for the output
// The cache holds the directory open and the lock until it is destroyed
// (a killed run's lock goes with the process); the System must outlive it.
// A failed lock leaves at most the directory and its .lock made (when
// they were missing); a failed download leaves the copy held before as
// it was and what came of a cut download in its part, for the next run to
// resume; a failed record leaves the record as it was.
#ifndef TALVEN_TOOLS_UPDATE_DOWNLOAD_CACHE_H_
#define TALVEN_TOOLS_UPDATE_DOWNLOAD_CACHE_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/held_directory.h"
#include "system/lock.h"
#include "system/owner.h"
#include "system/system.h"
#include "io/progress.h"
#include "update/http_client.h"

namespace talven::tools {

// One version of a file, as the server described it.
struct FileStamp {
  std::string url;
  std::string etag;           // empty when the server gave none
  std::string last_modified;  // as the server wrote it; empty when none
  int64_t modified = -1;      // the same in seconds since 1970; -1 unknown
  int64_t size = -1;          // bytes; -1 unknown
};

// `dir` and `name` joined as the system joins a path, with '\\' on Windows
// and '/' elsewhere, so that a Windows root gives C:\CALLS\cache (no
// separator is added after one that ends `dir`).
std::string path_in(const std::string& dir, std::string_view name);

// How far a server's date may lie ahead of the clock here before it is not
// believed: clocks differ a little.
constexpr int64_t kDateSkewSeconds = 3600;

// True when the date `modified` (seconds since 1970; -1 unknown) lies more
// than kDateSkewSeconds after `now` (-1: no clock given, no date is).
bool in_the_future(int64_t modified, int64_t now);

// `stamp` without its Last-Modified date when that lies in the future of
// `now`: such a date cannot order the files, and asked back as
// If-Modified-Since it would have the server answer "not modified" for
// years.  Sets `dropped` to the date's text when it went ("" otherwise).
FileStamp without_future_date(FileStamp stamp, int64_t now, std::string* dropped = nullptr);

// True when `a` and `b` are known to be the same version: equal ETags
// where both have one, else equal Last-Modified texts and no sizes that
// differ.  Without either it cannot be told, and the answer is false.
bool same_version(const FileStamp& a, const FileStamp& b);

// The cache's records as text.  An info file is one "KEY VALUE" a line:
// url, etag and last-modified as the stamp holds them, every control byte
// made a space so each stays one line, then modified and size as decimal
// numbers (-1 unknown).
std::string info_text(const FileStamp& stamp);

// The stamp an info file's `text` gives: of each key the last value, read
// as info_text writes it (a number that is none reads as -1); lines of
// other keys or without a space are ignored.  Lines end at LF or CR LF.
// Returns nullopt when no line gives a url that is not empty, and when a
// line is longer than 64 KiB.
std::optional<FileStamp> parse_info(std::string_view text);

// How `DownloadCache::download` ended.
struct Download {
  enum class How { kHeld, kFetched, kResumed };
  bool ok = false;
  How how = How::kHeld;  // kHeld: the server said the held copy is current
  int64_t bytes = 0;     // bytes that came over the network
  FileStamp stamp;       // of the file held now (ok only)
  std::string error;     // when !ok: what went wrong and what was kept
  std::vector<std::string> redirected;  // where the server sent the request
};

class DownloadCache {
 public:
  // The cache in directory `dir`, whose dates are judged by the clock
  // `now` (seconds since 1970; -1: not judged); nothing is made or read
  // yet.
  DownloadCache(System& system, std::string dir, int64_t now = -1);
  ~DownloadCache();  // releases the lock
  DownloadCache(const DownloadCache&) = delete;
  DownloadCache& operator=(const DownloadCache&) = delete;

  // The installation's owner as the command found it first; by default
  // the owner of the directory above the cache when it is locked.  Before
  // `lock`.
  void own_by(const Owner& owner) { owner_ = owner; }

  // Makes the directory when missing (given to the installation's owner,
  // the owner of the directory above it), locks it for this process and
  // removes what killed runs left in it.  Returns false with `error` set
  // when it cannot be made or is a link, when .lock is a link, or when
  // another update holds it.
  bool lock(std::string* error);

  // The path of the whole download `name`: the directory, "/", `name`.
  std::string path(std::string_view name) const;

  // The stamp of the whole download `name`, when it is held (as a file,
  // not a link) and its info can be read and matches the file's size;
  // nullopt otherwise.  A Last-Modified date in the future of the cache's
  // clock is left out of it.
  std::optional<FileStamp> held(std::string_view name) const;

  // The same, when moreover the copy's zip archive passes its checks (it
  // is read through once a run), for a copy an update goes on using: one
  // that fails them is removed with its info when the cache is locked
  // (`notes` says so), and nullopt is returned, so it is fetched anew.
  std::optional<FileStamp> sound(std::string_view name) const;

  // The held copy of `name` after a "not modified" answer whose header is
  // `head`: the answer's ETag and Last-Modified (one in the future left
  // out) replace those held, and the info is written again when they
  // changed and the cache is locked.  nullopt when `name` is not held.
  std::optional<FileStamp> refresh(std::string_view name, const HttpHead& head);

  // What the cache did beyond what was asked (a held copy that failed its
  // checks removed), one message each.
  const std::vector<std::string>& notes() const { return notes_; }

  // Brings download `name` to the version that `remote` (a probe of
  // remote.url) describes: resumes a part of that version, or fetches the
  // whole file, asking the server to answer "not modified" when the held
  // copy has its ETag still (never by its date, which only the exact
  // comparison of same_version judges), and shows the bytes that came on
  // `progress`.
  // Requires `lock`.  A failed download leaves the held copy as it was;
  // what was fetched of it before a cut stays for the next try, while a
  // file that fails its checks, or passes its size limit (HttpLimits), is
  // removed.  A link at NAME, NAME.info or either part is refused by name
  // before anything is asked.
  Download download(HttpClient& http, const std::string& name, const FileStamp& remote,
                    Progress& progress);

  // Opens the whole download at `path` (as `path(NAME)` gave it) to read it
  // for an import: relative to the cache it holds, never through a link,
  // never waiting on a FIFO.  A closed descriptor with `error` set when
  // `path` is not a plain name in the cache, is missing, or is not a
  // regular file of one name (a hard link is none of the cache's own).
  Descriptor open_download(const std::string& path, std::string* error) const;

  // The text of the small file `name` of the cache (a record, not a
  // download), its lines ended by LF (a CR before one dropped); empty when
  // there is none, it cannot be read (a link is not), it is larger than
  // 1 MiB, or a line is longer than 64 KiB.
  std::string read_record(std::string_view name) const;

  // Replaces the small file `name` of the cache with `text` whole, synced,
  // by one rename: a reader finds the old text or the new one.  Takes the
  // lock first when it is not held.  Returns false with `error` set when
  // it cannot be written, the lock cannot be taken, or `name` is a
  // symbolic link (refused by name); the file is then as it was.
  bool write_record(std::string_view name, const std::string& text, std::string* error);

 private:
  // The directory, opened to read only until `lock` opens it to write.
  const HeldDirectory* directory() const;

  System& system_;
  std::string dir_;
  int64_t now_;
  std::optional<Owner> owner_;
  mutable HeldDirectory directory_;
  bool read_only_ = true;
  Lock lock_;
  // The held copies read through this run, by name: "" when sound, else why not.
  mutable std::map<std::string, std::string> checked_;
  mutable std::vector<std::string> notes_;
};

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_UPDATE_DOWNLOAD_CACHE_H_
