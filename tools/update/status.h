// What an installation that updates itself holds and how its updates
// went, for `talven-book status`: for each book what the last update
// switched in (the downloads with the server's dates, the record count,
// the time), whether it is still the book in place, and what the cache
// holds that is newer and what becomes of it (the last update's own words
// where it refused or failed on those files); and how the last update
// ended.  Only reads: the
// records of the cache (book_record.h), the downloads held there and the
// books.
#ifndef TALVEN_TOOLS_UPDATE_STATUS_H_
#define TALVEN_TOOLS_UPDATE_STATUS_H_

#include <optional>
#include <string>
#include <vector>

#include "update/book_record.h"

namespace talven::tools {

struct BookStatus {
  std::string book;                 // "us" or "canada"
  std::optional<BookRecord> record;  // nullopt: no update switched it in
  // Not empty: the book in place is not the one the record names (a build
  // or an import by hand since): how it differs (book_difference).
  std::string changed;
  // Downloads held in the cache that the book is not made from, which the
  // next update imports (all that would make it when nothing is recorded).
  std::vector<SourceFile> newer;
  // The last update's import refused or failed on the very files that
  // would make the book now: which, and what it said becomes of them
  // (the next update refuses them again, say); nullopt otherwise.
  std::optional<RunRecord::Waiting> waiting;
  // Whether an update without options takes this book: false for the
  // Canada book, shown because an update made it, when ROOT/update.conf
  // does not ask for Canada's list (only `update --canada` then imports it
  // again, or its newer files).
  bool taken = true;
};

struct InstallationStatus {
  // Not empty: ROOT/update.conf could not be read (the books are shown as
  // if it held nothing).
  std::string settings_error;
  std::vector<BookStatus> books;   // the US book; Canada's when update.conf
                                   // asks for it or an update switched it in
  std::optional<RunRecord> last;   // nullopt: no update recorded
  // The last update recorded succeeded.
  bool ok() const { return last && last->result == RunRecord::Result::kSucceeded; }
};

// The status of the installation under `root` (a directory).
InstallationStatus installation_status(System& system, const std::string& root);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_UPDATE_STATUS_H_
