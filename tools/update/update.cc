#include "update/update.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include "base/text.h"
#include "book/book_format.h"
#include "book/floors.h"
#include "io/progress.h"
#include "ised/import_ised.h"
#include "platform/path.h"
#include "records/record_file.h"
#include "system/owner.h"
#include "system/paths.h"
#include "uls/import_uls.h"
#include "uls/uls_fields.h"
#include "update/manual_steps.h"

namespace talven::tools {

namespace {

// A settings file is a few lines; one much larger is none.
constexpr size_t kMostSettingsBytes = size_t{1} << 20;

constexpr const char* kDays[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
constexpr size_t kDailyCount = sizeof kDays / sizeof kDays[0];
constexpr const char* kWeeklyPath = "complete/l_amat.zip";
constexpr const char* kCanadaName = "amateur_delim.zip";

std::string daily_path(const char* day) { return std::string("daily/l_am_") + day + ".zip"; }

UpdateFile make_file(UpdateFile::Role role, const std::string& base, const std::string& path) {
  UpdateFile file;
  file.role = role;
  file.path = path;
  file.name = file_name(path);
  file.url = base + path;
  return file;
}

// Every file of an update, in the report's order.
std::vector<UpdateFile> files_of(const UpdateSettings& settings) {
  std::vector<UpdateFile> files;
  files.push_back(make_file(UpdateFile::Role::kWeekly, settings.uls_base, kWeeklyPath));
  for (const char* day : kDays) {
    files.push_back(make_file(UpdateFile::Role::kDaily, settings.uls_base, daily_path(day)));
  }
  if (settings.canada) {
    UpdateFile canada;
    if (settings.canada_url.starts_with(settings.uls_base)) {
      canada = make_file(UpdateFile::Role::kCanada, settings.uls_base,
                         settings.canada_url.substr(settings.uls_base.size()));
    } else {
      canada = make_file(UpdateFile::Role::kCanada, "", settings.canada_url);
    }
    canada.name = kCanadaName;
    files.push_back(canada);
  }
  return files;
}

// Adds the addresses `redirected` to those `file` was fetched from.
void note_redirects(UpdateFile& file, const std::vector<std::string>& redirected) {
  for (const std::string& url : redirected) {
    if (std::find(file.redirected.begin(), file.redirected.end(), url) == file.redirected.end()) {
      file.redirected.push_back(url);
    }
  }
}

// Asks the server about `file` (HEAD, on condition that the copy held has
// another ETag) and sets its state: kUnchanged, kAsked, or kAbsent for a
// daily file the server does not have.  Returns false with `error` set
// when the server cannot be asked or lacks a file that must be there.
bool probe(HttpClient& http, DownloadCache& cache, int64_t now, UpdateFile& file,
           std::string* error) {
  // A copy damaged since it came is not held for the asking.
  const std::optional<FileStamp> held = cache.sound(file.name);
  HttpRequest request;
  request.url = file.url;
  request.head_only = true;
  // Not If-Modified-Since: a server answers "not modified" to it for any
  // date up to the one asked, so a copy held with a wrong later date (a
  // mirror's, since mended) would be kept for ever.  The server's date is
  // compared with the one held exactly instead (same_version), and a date
  // moved either way is another version.
  if (held) request.if_none_match = held->etag;
  const HttpResult answer = http.fetch(request, {});
  note_redirects(file, answer.redirected);
  const int status = answer.head.status;
  if (!answer.ok) {
    if (file.role == UpdateFile::Role::kDaily && (status == 404 || status == 410)) {
      file.state = UpdateFile::State::kAbsent;
      return true;
    }
    *error = status == 404 || status == 410
                 ? "the server has no " + file.path + " (" + file.url + " answered " +
                       std::to_string(status) + ")"
                 : answer.error;
    return false;
  }
  if (status == 304) {
    // The answer's dates are the server's word now: they replace those held.
    const std::optional<FileStamp> current = held ? cache.refresh(file.name, answer.head) : held;
    if (!current) {
      *error = file.url + ": the server answered \"not modified\" for a file not held";
      return false;
    }
    file.stamp = *current;
    file.state = UpdateFile::State::kUnchanged;
    return true;
  }
  // A date in the future orders nothing: it is left out, and said so.
  file.stamp = without_future_date(FileStamp{file.url, answer.head.etag, answer.head.last_modified,
                                             answer.head.modified, answer.head.length},
                                   now, &file.future_date);
  file.state = held && same_version(*held, file.stamp) ? UpdateFile::State::kUnchanged
                                                        : UpdateFile::State::kAsked;
  if (file.state == UpdateFile::State::kUnchanged) file.stamp = *held;
  return true;
}

bool is_http_address(std::string_view url) {
  for (std::string_view scheme : {"http://", "https://"}) {
    if (url.size() > scheme.size() && url.substr(0, scheme.size()) == scheme) return true;
  }
  return false;
}

}  // namespace

bool set_update_source(UpdateSettings& settings, std::string_view url, std::string* error) {
  if (!is_http_address(url)) {
    *error = "the source must be an http:// or https:// address, not " + in_quotes(url);
    return false;
  }
  settings.uls_base = std::string(url);
  if (!settings.uls_base.ends_with('/')) settings.uls_base += '/';
  settings.canada_url = settings.uls_base + kMirrorCanadaPath;
  return true;
}

void take_update_source(const UpdateSettings& from, UpdateSettings& to) {
  to.uls_base = from.uls_base;
  to.canada_url = from.canada_url;
}

std::string update_cache_dir(const UpdateSettings& settings) { return path_in(settings.root, "cache"); }

namespace {

// Takes the lines of a settings file into `settings`, as
// read_update_settings describes.
bool take_settings(const RecordLines& lines, UpdateSettings& settings, std::string* error) {
  for (const RecordLine& record : lines) {
    const std::string_view line = trim_blanks(record.text);
    if (line.empty() || line[0] == '#') continue;
    const std::string where = record.origin + ": ";
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      *error = where + "expected KEY = VALUE";
      return false;
    }
    const std::string_view key = trim_blanks(line.substr(0, equals));
    const std::string_view value = trim_blanks(line.substr(equals + 1));
    if (key == "source") {
      std::string why;
      if (!set_update_source(settings, value, &why)) {
        *error = where + why;
        return false;
      }
    } else if (key == "canada") {
      if (value != "yes" && value != "no") {
        *error = where + "canada takes yes or no";
        return false;
      }
      settings.canada = value == "yes";
    } else if (key == "time") {
      settings.time = parse_daily_time(value);
      if (!settings.time) {
        *error = where + "time takes a time of day as HH:MM, local time, or HH:MM UTC";
        return false;
      }
    } else if (key == "text-encoding") {
      const std::optional<TextEncoding> encoding = parse_text_encoding(value);
      if (!encoding) {
        *error = where + "text-encoding takes " + kTextEncodingChoices + ", not " +
                 in_quotes(value);
        return false;
      }
      settings.text_encoding = *encoding;
    } else {
      *error = where + "unknown setting " + in_quotes(key) +
               " (known: source, canada, time, text-encoding)";
      return false;
    }
  }
  return true;
}

}  // namespace

bool read_update_settings(System& system, UpdateSettings& settings, std::string* error) {
  const std::string path = settings.root + "/" + kUpdateSettingsFile;
  // Read as a write of it would reach it: no link but the owner's, no
  // FIFO, nothing of another user's when root reads it.
  const std::optional<std::string> text = read_installation_file(
      system, path, installation_owner(system, settings.root), kMostSettingsBytes, error);
  if (!text) {
    if (errno == ENOENT || errno == ENOTDIR) {
      error->clear();
      return true;
    }
    return false;
  }
  return parse_update_settings(*text, path, settings, error);
}

bool parse_update_settings(std::string_view text, const std::string& name,
                           UpdateSettings& settings, std::string* error) {
  RecordLines lines;
  return read_record_text(std::string(text), name, lines, error) &&
         take_settings(lines, settings, error);
}

namespace {

// "l_am_sun.zip, l_am_mon.zip" of the daily files `chosen`; "none" for none.
std::string names_of(std::span<const UpdateFile> dailies, const std::vector<size_t>& chosen) {
  std::string text;
  for (size_t i : chosen) text += (text.empty() ? "" : ", ") + dailies[i].name;
  return text.empty() ? "none" : text;
}

// The daily files the server has that `after` puts after the weekly file,
// ordered by `earlier` (a stable sort: the week's order for equal dates).
template <typename After, typename Earlier>
std::vector<size_t> chosen_by(std::span<const UpdateFile> dailies, After after, Earlier earlier) {
  std::vector<size_t> chosen;
  for (size_t i = 0; i < dailies.size(); ++i) {
    if (dailies[i].state != UpdateFile::State::kAbsent && after(dailies[i])) chosen.push_back(i);
  }
  std::stable_sort(chosen.begin(), chosen.end(),
                   [&](size_t a, size_t b) { return earlier(dailies[a], dailies[b]); });
  return chosen;
}

}  // namespace

bool choose_daily_files(const UpdateFile& weekly, std::span<UpdateFile> dailies,
                        DailyChoice& choice, std::string* error) {
  choice = DailyChoice{};
  const auto undated = [error](const UpdateFile& file) {
    *error = (file.future_date.empty()
                  ? "the server gave no Last-Modified date for " + file.path
                  : "the server's Last-Modified date for " + file.path + ", " + file.future_date +
                        ", lies in the future, so it is not believed") +
             (file.made == 0 ? ", and the file gives no date of its own (a counts member)" : "") +
             ", so which daily files came after the weekly one cannot be told";
    return false;
  };
  const auto present = [&](const auto& test) {
    return std::all_of(dailies.begin(), dailies.end(), [&](const UpdateFile& daily) {
      return daily.state == UpdateFile::State::kAbsent || test(daily);
    });
  };
  const auto by_counts = [&](const UpdateFile& daily) {
    return weekly.made != 0 && daily.made != 0;
  };
  // Each daily file by its own date where both files give one, else by
  // the server's, which must be there then.
  for (const UpdateFile& daily : dailies) {
    if (daily.state == UpdateFile::State::kAbsent || by_counts(daily)) continue;
    if (weekly.stamp.modified < 0) return undated(weekly);
    if (daily.stamp.modified < 0) return undated(daily);
  }
  const auto after = [&](const UpdateFile& daily) {
    return by_counts(daily) ? daily.made > weekly.made
                            : daily.stamp.modified > weekly.stamp.modified;
  };
  const auto server_after = [&](const UpdateFile& daily) {
    return daily.stamp.modified > weekly.stamp.modified;
  };
  const auto server_earlier = [](const UpdateFile& a, const UpdateFile& b) {
    return a.stamp.modified < b.stamp.modified;
  };
  const auto counts_earlier = [](const UpdateFile& a, const UpdateFile& b) {
    return a.made < b.made;
  };
  std::vector<size_t> chosen = chosen_by(dailies, after, server_earlier);
  if (std::all_of(chosen.begin(), chosen.end(), [&](size_t i) { return dailies[i].made != 0; })) {
    chosen = chosen_by(dailies, after, counts_earlier);
  } else {
    for (size_t i : chosen) {
      if (dailies[i].stamp.modified < 0) return undated(dailies[i]);
    }
  }
  for (size_t i = 0; i < dailies.size(); ++i) {
    UpdateFile& daily = dailies[i];
    if (daily.state == UpdateFile::State::kAbsent ||
        std::find(chosen.begin(), chosen.end(), i) != chosen.end()) {
      continue;
    }
    daily.left_out =
        by_counts(daily)
            ? "left out, made " + creation_date_text(daily.made) + " by its counts member, " +
                  "not after the weekly file (made " + creation_date_text(weekly.made) +
                  "): its changes are in the weekly file already"
            : "left out, not newer than the weekly file";
  }
  // The server's dates, where every file has them, against the files' own.
  if (weekly.made != 0 && weekly.stamp.modified >= 0 &&
      present([](const UpdateFile& d) { return d.made != 0 && d.stamp.modified >= 0; })) {
    const std::vector<size_t> by_server = chosen_by(dailies, server_after, server_earlier);
    if (by_server != chosen) {
      choice.disagreement =
          "the server's dates and the files' own (their counts members') disagree: by the "
          "server's, the daily files after the weekly one are " +
          names_of(dailies, by_server) + "; by their own, " + names_of(dailies, chosen) +
          ", which are taken (a mirror must keep the public site's file dates: wget -N, "
          "rsync -t)";
    }
  }
  choice.chosen = std::move(chosen);
  return true;
}

Updater::Updater(System& system, UpdateSettings settings)
    : system_(system),
      settings_(std::move(settings)),
      cache_(system, update_cache_dir(settings_), settings_.now) {
  if (settings_.imports.owner) cache_.own_by(*settings_.imports.owner);
}

bool FetchReport::ok() const {
  return error.empty() && std::all_of(books.begin(), books.end(),
                                      [](const BookFiles& book) { return book.error.empty(); });
}

const char* book_title(const std::string& book) {
  return book == "us" ? "US callbook" : "Canada book";
}

std::vector<std::string> book_file_names(const std::string& book) {
  // The names below the root: the host path below an empty root, without
  // its leading '/'.
  const auto name = [](const char* dos_name) { return book_host_path("", dos_name).substr(1); };
  if (book == "us") return {name(book_file_name(BookKind::BOOK_US)), name(kIndexFileName)};
  return {name(book_file_name(BookKind::BOOK_CANADA))};
}

namespace {

// The indices into FetchReport::files of the files `book` may be made of.
std::vector<size_t> candidates(const std::string& book) {
  if (book != "us") return {1 + kDailyCount};
  std::vector<size_t> all;
  for (size_t i = 0; i <= kDailyCount; ++i) all.push_back(i);
  return all;
}

// True when a copy of `file` is in the cache, as it is or as it came now.
bool copy_held(const UpdateFile& file) {
  using State = UpdateFile::State;
  return file.state == State::kUnchanged || file.state == State::kFetched ||
         file.state == State::kResumed || file.state == State::kHeld;
}

}  // namespace

bool Updater::choose_book_files(FetchReport& report, BookFiles& book) {
  if (book.book != "us") {
    book.files = candidates(book.book);
    return true;
  }
  // The date each file says it was made, from the copy held.  One whose
  // counts member cannot be read is dated by the server alone, and its
  // import says what is wrong with it.
  for (size_t i : candidates(book.book)) {
    UpdateFile& file = report.files[i];
    if (!copy_held(file)) continue;
    std::string unread;
    const std::optional<SourceFacts> facts =
        read_source_facts(system_, cache_.path(file.name), cache_opener(), &unread);
    if (facts) file.made = facts->made;
  }
  DailyChoice choice;
  if (!choose_daily_files(report.files[0], std::span(report.files).subspan(1, kDailyCount),
                          choice, &book.error)) {
    return false;
  }
  book.files = {0};
  for (size_t day : choice.chosen) book.files.push_back(1 + day);
  if (!choice.disagreement.empty()) book.notes.push_back(choice.disagreement);
  return true;
}

bool Updater::ask_server(HttpClient& http, FetchReport& report, BookFiles& book) {
  for (size_t i : candidates(book.book)) {
    UpdateFile& file = report.files[i];
    if (!probe(http, cache_, settings_.now, file, &book.error)) {
      file.state = UpdateFile::State::kFailed;
      file.note = book.error;
      return false;
    }
  }
  // Every file the server has, the daily files that will be left out too:
  // each one's counts member says when it was made.
  Progress progress;
  progress.enabled = settings_.progress;
  const std::vector<size_t> files = candidates(book.book);
  for (size_t i : files) {
    UpdateFile& file = report.files[i];
    if (file.state != UpdateFile::State::kAsked) continue;
    if (settings_.dry_run) {
      file.state = UpdateFile::State::kWouldFetch;
      continue;
    }
    progress.start("fetching " + file.path);
    const Download got = cache_.download(http, file.name, file.stamp, progress);
    progress.finish();
    file.bytes = got.bytes;
    note_redirects(file, got.redirected);
    if (!got.ok) {
      file.state = UpdateFile::State::kFailed;
      file.note = got.error;
      book.error = got.error;
      for (size_t later : files) {
        UpdateFile& other = report.files[later];
        if (other.state == UpdateFile::State::kAsked) other.state = UpdateFile::State::kNotAsked;
      }
      return false;
    }
    file.stamp = got.stamp;
    file.state = got.how == Download::How::kFetched   ? UpdateFile::State::kFetched
                 : got.how == Download::How::kResumed ? UpdateFile::State::kResumed
                                                      : UpdateFile::State::kUnchanged;
  }
  return choose_book_files(report, book);
}

bool Updater::take_held(FetchReport& report, BookFiles& book) {
  for (size_t i : candidates(book.book)) {
    UpdateFile& file = report.files[i];
    const std::optional<FileStamp> held = cache_.held(file.name);
    if (held) {
      file.stamp = *held;
      file.state = UpdateFile::State::kHeld;
    } else if (file.role == UpdateFile::Role::kDaily) {
      file.state = UpdateFile::State::kAbsent;
    } else {
      file.state = UpdateFile::State::kFailed;
      book.error = "no " + file.path + " is held in " + update_cache_dir(settings_) +
                   " to import again from; an update without --force fetches it";
      file.note = book.error;
      return false;
    }
  }
  return choose_book_files(report, book);
}

void Updater::judge(const FetchReport& report, BookFiles& book,
                    const std::vector<BookRecord>& records) {
  const auto last = std::find_if(records.begin(), records.end(),
                                 [&](const BookRecord& r) { return r.book == book.book; });
  // A file fetched now is new to the book even where the server gave no
  // ETag or date to tell its versions apart.
  const bool fetched_now = std::any_of(book.files.begin(), book.files.end(), [&](size_t i) {
    return report.files[i].state == UpdateFile::State::kFetched ||
           report.files[i].state == UpdateFile::State::kResumed;
  });
  book.new_files = fetched_now || last == records.end() || !same_sources(last->sources, book.sources);
  book.forced = settings_.force;
  if (book.new_files || book.forced) return;
  book.book_changed = book_difference(system_, settings_.root, *last);
  // A record that names no encoding was written when every book was UTF-8.
  const std::string written = last->text_encoding.empty() ? "utf-8" : last->text_encoding;
  const std::string asked = text_encoding_name(settings_.text_encoding);
  if (written != asked) book.text_changed = "its text is in " + written + ", not " + asked;
}

FetchReport Updater::fetch() {
  deadline_ = Deadline::after(system_, settings_.limits.time_limit_seconds);
  FetchReport report;
  report.files = files_of(settings_);
  if (!settings_.force && !http_support()) {
    report.error = http_support_hint();
    return report;
  }
  if (!settings_.dry_run && !cache_.lock(&report.error)) return report;
  report.books.emplace_back().book = "us";
  if (settings_.canada) report.books.emplace_back().book = "canada";
  std::unique_ptr<HttpClient> http;
  if (!settings_.force) http = std::make_unique<HttpClient>(settings_.limits);
  for (BookFiles& book : report.books) {
    if (!(http ? ask_server(*http, report, book) : take_held(report, book))) continue;
    for (size_t i : book.files) {
      const UpdateFile& file = report.files[i];
      book.paths.push_back(cache_.path(file.name));
      book.sources.push_back(SourceFile{file.path, file.name, file.stamp});
    }
  }
  const std::vector<BookRecord> records = read_book_records(cache_);
  for (BookFiles& book : report.books) {
    if (book.error.empty()) judge(report, book, records);
  }
  return report;
}

Appliers import_appliers(System& system, const UpdateSettings& settings, SourceOpener opener,
                         Deadline deadline) {
  Appliers appliers;
  appliers.us = [&system, settings, opener, deadline](const std::vector<std::string>& zips) {
    UlsRequest request{zips, settings.root, settings.imports};
    request.today = system.local_date();
    request.open_source = opener;
    request.deadline = deadline;
    request.text_encoding = settings.text_encoding;
    return import_uls(system, request);
  };
  appliers.canada = [&system, settings, opener, deadline](const std::vector<std::string>& zips) {
    IsedRequest request{zips.front(), settings.root, settings.imports, settings.text_encoding};
    request.open_source = opener;
    request.deadline = deadline;
    return import_ised(system, request);
  };
  return appliers;
}

SourceOpener Updater::cache_opener() const {
  return [this](const std::string& path, std::string* error) {
    return cache_.open_download(path, error);
  };
}

ApplyReport Updater::apply(const FetchReport& fetched, const Appliers& appliers,
                           UpdateObserver* observer) {
  ApplyReport report;
  for (const BookFiles& book : fetched.books) {
    ApplyReport::Entry entry;
    entry.book = book.book;
    if (!book.error.empty()) {
      entry.state = ApplyReport::State::kNotFetched;
    } else if (!book.changed()) {
      entry.state = ApplyReport::State::kCurrent;
    } else if (settings_.dry_run) {
      entry.state = ApplyReport::State::kWouldApply;
    } else {
      const auto& import = book.book == "us" ? appliers.us : appliers.canada;
      if (observer != nullptr) observer->importing(fetched, book);
      entry.import = import(book.paths);
      if (observer != nullptr) observer->imported(book, entry.import);
      std::string error;
      if (entry.import.refused()) {
        entry.state = ApplyReport::State::kRefused;
      } else if (entry.import.failed()) {
        entry.state = ApplyReport::State::kFailed;
      } else if (!record_book(book, &error)) {
        // The book is new, but the next update will not know it and
        // imports the same files again.
        entry.state = ApplyReport::State::kFailed;
        entry.note = "the book was imported, but " + error;
      } else {
        entry.state = ApplyReport::State::kApplied;
      }
    }
    if (entry.state == ApplyReport::State::kNotFetched ||
        entry.state == ApplyReport::State::kRefused || entry.state == ApplyReport::State::kFailed) {
      report.ok = false;
    }
    report.books.push_back(std::move(entry));
  }
  return report;
}

bool Updater::record_book(const BookFiles& book, std::string* error) {
  BookRecord record;
  record.book = book.book;
  record.sources = book.sources;
  for (const std::string& name : book_file_names(book.book)) {
    const std::optional<FileIdentity> identity =
        identify_file(system_, settings_.root, name, error);
    if (!identity) return false;
    record.files.push_back(*identity);
  }
  const std::optional<int64_t> records =
      records_in_book(system_, settings_.root + "/" + record.files.front().name,
                      installation_owner(system_, settings_.root), error);
  if (!records) return false;
  record.records = *records;
  record.switched = system_.now();
  record.text_encoding = text_encoding_name(settings_.text_encoding);
  return write_book_record(cache_, record, error);
}

bool Updater::record_run(const RunRecord& record, std::string* error) {
  return write_run_record(cache_, record, error);
}

std::string manual_update_steps(System& system, const UpdateSettings& settings) {
  std::string root = lexically_normal(system.absolute(settings.root));
  if (root.empty()) root = settings.root;
  if (root.size() > 1 && is_host_separator(root.back())) root.pop_back();
  ManualDownloads downloads;
  downloads.root = root;
  downloads.weekly_url = settings.uls_base + kWeeklyPath;
  for (const char* day : kDays) downloads.daily_urls.push_back(settings.uls_base + daily_path(day));
  if (settings.canada) {
    downloads.canada_url = settings.canada_url;
    downloads.canada_name = kCanadaName;
  }
  // The imports by hand write the system's encoding unless told.
  if (settings.text_encoding != default_text_encoding()) {
    downloads.import_options =
        std::string(" --text-encoding ") + text_encoding_name(settings.text_encoding);
  }
  return manual_steps(downloads);
}

}  // namespace talven::tools
