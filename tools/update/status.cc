#include "update/status.h"

#include <algorithm>

#include "update/update.h"

namespace talven::tools {

namespace {

bool same_version(const SourceFile& a, const SourceFile& b) {
  return same_sources({a}, {b});
}

}  // namespace

InstallationStatus installation_status(System& system, const std::string& root) {
  InstallationStatus status;
  UpdateSettings settings;
  settings.root = root;
  if (!read_update_settings(system, settings, &status.settings_error)) settings.canada = false;
  const DownloadCache cache(system, update_cache_dir(settings));
  const std::vector<BookRecord> records = read_book_records(cache);
  const auto record_of = [&records](const std::string& book) -> const BookRecord* {
    for (const BookRecord& record : records) {
      if (record.book == book) return &record;
    }
    return nullptr;
  };
  const bool canada_taken = settings.canada;
  settings.canada = settings.canada || record_of("canada") != nullptr;

  // What an update would make each book of from the cache alone: a forced
  // dry run, which asks no server and writes nothing.
  settings.force = true;
  settings.dry_run = true;
  const FetchReport held = Updater(system, settings).fetch();

  for (const BookFiles& files : held.books) {
    BookStatus book;
    book.book = files.book;
    book.taken = files.book != "canada" || canada_taken;
    const BookRecord* record = record_of(files.book);
    if (record != nullptr) {
      book.record = *record;
      book.changed = book_difference(system, root, *record);
    }
    if (files.error.empty() && (record == nullptr || !same_sources(record->sources, files.sources))) {
      for (const SourceFile& source : files.sources) {
        const bool recorded =
            record != nullptr &&
            std::any_of(record->sources.begin(), record->sources.end(),
                        [&](const SourceFile& r) { return same_version(r, source); });
        if (!recorded) book.newer.push_back(source);
      }
    }
    status.books.push_back(std::move(book));
  }
  status.last = read_run_record(cache);
  // What the last update said of the files that wait, where they are the
  // files the book would be made of now.
  for (size_t i = 0; i < status.books.size() && status.last; ++i) {
    BookStatus& book = status.books[i];
    if (book.newer.empty()) continue;
    for (const RunRecord::Waiting& waiting : status.last->waiting) {
      if (waiting.book == book.book && same_sources(waiting.sources, held.books[i].sources)) {
        book.waiting = waiting;
      }
    }
  }
  return status;
}

}  // namespace talven::tools
