// The update command: an installation brought up to date from the public
// download sites, through the same imports as import-uls and import-ised.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "cli/command.h"
#include "system/owner.h"
#include "cli/report.h"
#include "setup/shell_word.h"
#include "update/book_record.h"
#include "update/http_client.h"
#include "update/update.h"

namespace talven::tools {

namespace {

constexpr const char* kUpdateDescription =
    "Brings the installation under ROOT up to date from the public download\n"
    "sites.  From the US licensing authority's address,\n"
    "https://data.fcc.gov/download/pub/uls/, it takes the weekly file of the\n"
    "whole licence database, complete/l_amat.zip, and of the daily files\n"
    "daily/l_am_sun.zip ... daily/l_am_sat.zip those made after it, oldest\n"
    "first.  Each file says when it was made, on the first line of its counts\n"
    "member, so every daily file the server has is fetched and those not made\n"
    "after the weekly file are left out (they are of the week before, their\n"
    "changes in the weekly file already), and said so; the server's\n"
    "Last-Modified dates choose only for a file without that line, and where\n"
    "they would choose or order otherwise, update says so.  With --canada it\n"
    "takes Canada's list as well,\n"
    "https://apc-cap.ic.gc.ca/datafiles/amateur_delim.zip.\n"
    "\n"
    "Downloads are kept in ROOT/cache.  A file is fetched again when the\n"
    "server's version differs from the copy held: another ETag or, without\n"
    "one, another Last-Modified date, earlier or later (a mirror's wrong date\n"
    "mended is a change too); a download cut short is\n"
    "resumed by the next update; every zip is read whole and its CRCs\n"
    "checked before it is used, and a copy held that fails is fetched anew.\n"
    "A download past a limit below is abandoned.  A Last-Modified date more\n"
    "than an hour ahead of the clock here is not believed.  No file of the\n"
    "cache is written through a symbolic link, and what an update makes is\n"
    "the installation owner's, also when root runs it.  Then the US book is\n"
    "imported from the weekly and daily files as import-uls does, and the\n"
    "Canada book from the list as import-ised does, each when its files are\n"
    "not the ones it was last made from, or when the book is not the one the\n"
    "last update switched in (update records the size, time and checksum of\n"
    "every file it switches in, so a book written since by build or an\n"
    "import by hand is imported again from the cache, and the output says\n"
    "so).\n"
    "\n"
    "Each book is fetched and imported on its own: a site that fails, a\n"
    "download that is cut short or damaged, or an import that refuses or\n"
    "fails leaves its own book as it was and the other book is still brought\n"
    "up to date.  Files an import refused or failed on are not recorded as\n"
    "the book's, so the next update imports them again.  A refusal (the files\n"
    "look wrong: the floors of import-uls and import-ised) names the command\n"
    "that lets the files through where there is one (talven-book update ROOT\n"
    "--allow-shrink, with the options given).  Standard output says what was\n"
    "fetched, what was imported and what is now in place; every run but a\n"
    "dry run is recorded for talven-book status ROOT.\n";

constexpr const char* kUpdateAfter =
    "ROOT/update.conf may hold the same settings, one a line, as\n"
    "\"source = URL\", \"canada = yes\" and \"text-encoding = NAME\"; the\n"
    "command line comes first.  A build without a download library (libcurl\n"
    "on POSIX systems; Windows always has WinHTTP) says how to do it all by\n"
    "hand.\n";

constexpr const char* kUpdateExit =
    "Exit status: 0 when the installation is up to date (or, with --dry-run,\n"
    "the server was asked); 1 when a download or an import failed, or this\n"
    "talven-book cannot download: the next update may succeed; 2 on a usage\n"
    "error; 3 when an import refused its files: they look wrong, and a person\n"
    "must decide (3 wins over 1 when one book is refused and the other\n"
    "fails).  Every book whose fetch or import did not succeed is as it was.\n";

const char* kName = "update";

std::string modified_note(const UpdateFile& file) {
  return file.stamp.last_modified.empty() ? std::string()
                                          : " (modified " + file.stamp.last_modified + ")";
}

std::string bytes_text(int64_t bytes) {
  return bytes < 0 ? std::string("size not given") : with_commas(bytes) + " bytes";
}

void print_file(const UpdateFile& file, bool force) {
  using State = UpdateFile::State;
  std::string what;
  switch (file.state) {
    case State::kUnchanged:
      what = "unchanged" + modified_note(file);
      break;
    case State::kFetched:
      what = "fetched, " + bytes_text(file.bytes) + modified_note(file);
      break;
    case State::kResumed:
      what = "resumed, " + bytes_text(file.bytes) + " more, " + bytes_text(file.stamp.size) +
             " in all" + modified_note(file);
      break;
    case State::kWouldFetch:
      what = "would fetch, " + bytes_text(file.stamp.size) + modified_note(file);
      break;
    case State::kAbsent:
      what = force ? "not in the cache" : "not on the server";
      break;
    case State::kHeld:
      what = "in the cache" + modified_note(file);
      break;
    case State::kFailed:
      what = "failed";
      break;
    case State::kAsked:
    case State::kNotAsked:
      return;
  }
  if (!file.left_out.empty()) what += "; " + file.left_out;
  // Every host the file came from (or was asked at) is named.
  for (size_t i = 0; i < file.redirected.size(); ++i) {
    what += (i == 0 ? "; redirected to " : ", then ") + file.redirected[i];
  }
  std::printf("%s: %s\n", file.path.c_str(), what.c_str());
}

// "complete/l_amat.zip (modified ...), daily/l_am_mon.zip (modified ...)"
std::string files_text(const FetchReport& report, const BookFiles& book) {
  std::string text;
  for (size_t i : book.files) {
    if (!text.empty()) text += ", ";
    text += report.files[i].path + modified_note(report.files[i]);
  }
  return text;
}

// "l_amat.zip, l_am_mon.zip", and why they are imported when it is not
// that they are new.
std::string import_text(const FetchReport& report, const BookFiles& book) {
  std::string text;
  for (size_t i : book.files) {
    if (!text.empty()) text += ", ";
    text += report.files[i].name;
  }
  if (book.forced) return text + " again (--force)";
  if (book.new_files) return text;
  if (!book.book_changed.empty()) {
    return text + " again, as the book is not the one the last update switched in: " +
           book.book_changed;
  }
  if (!book.text_changed.empty()) return text + " again, as " + book.text_changed;
  return text;
}

// The update as it was asked for, for the way past a refusal: the options
// that choose what is fetched and imported, each as the shell takes it.
std::string command_text(const std::string& root, const std::optional<std::string>& source,
                         bool canada, const std::optional<std::string>& timeout, bool force,
                         const std::optional<TextEncoding>& text_encoding, bool other_hosts) {
  std::string text = "talven-book update " + shell_word(root);
  if (source) text += " --source " + shell_word(*source);
  if (canada) text += " --canada";
  if (text_encoding) text += std::string(" --text-encoding ") + text_encoding_name(*text_encoding);
  if (timeout) text += " --timeout " + shell_word(*timeout);
  if (force) text += " --force";
  if (other_hosts) text += " --follow-other-hosts";
  return text;
}

// What the run ended in, for the exit status and the record that
// `talven-book status` shows: each problem is printed on standard error
// and kept.
class RunEnd {
 public:
  void fail(const std::string& message) { add(message, RunRecord::Result::kFailed); }
  void refuse(const std::string& message) { add(message, RunRecord::Result::kRefused); }
  // Kept for the record, not printed (the import printed it).
  void keep(const std::string& message) { record_.messages.push_back(message); }
  // Kept for the record: the files of `book` that its import refused or
  // failed, and what becomes of them in the words the run printed.
  void wait(const BookFiles& book, RunRecord::Result result, const std::string& fate) {
    record_.waiting.push_back({book.book, result, book.sources, fate});
  }

  // 0 when nothing went wrong; 3 when an import refused its files (a
  // person must decide, whatever else failed); 1 otherwise.
  int status() const {
    switch (record_.result) {
      case RunRecord::Result::kSucceeded: return kToolOk;
      case RunRecord::Result::kRefused: return kToolRefused;
      case RunRecord::Result::kFailed: break;
    }
    return kToolProblems;
  }

  // Records the run in `updater`'s cache; a record that cannot be written
  // is a failure of its own.  Returns the exit status.
  int record(System& system, Updater& updater) {
    record_.ended = system.now();
    std::string error;
    if (!updater.record_run(record_, &error)) {
      failure(kName, "the run could not be recorded for talven-book status: " + error);
      return status() == kToolOk ? kToolProblems : status();
    }
    return status();
  }

 private:
  void add(const std::string& message, RunRecord::Result result) {
    std::fflush(stdout);  // the lines before come first where both go to one log
    failure(kName, message);
    record_.messages.push_back(message);
    if (record_.result != RunRecord::Result::kRefused) record_.result = result;
  }

  RunRecord record_;
};

// What becomes of files an import refused: the command that lets them
// through where one does, and that every update refuses them again until
// then (status shows the same words beside the files).
std::string refusal_fate(const Outcome& import, const std::string& command) {
  const bool shrink = std::any_of(import.refusals.begin(), import.refusals.end(),
                                  [](const Refusal& r) { return r.override == Override::kAllowShrink; });
  const bool only_shrink = std::all_of(import.refusals.begin(), import.refusals.end(),
                                       [](const Refusal& r) { return r.override == Override::kAllowShrink; });
  if (only_shrink) {
    return "where the records were really removed, " + command +
           " --allow-shrink lets them through; until then every update refuses them again";
  }
  std::string text =
      "no option of update lets them through, so every update refuses them again until the "
      "files change on the server";
  if (shrink) text += " (and then " + command + " --allow-shrink, for a book that shrinks)";
  return text;
}

// The closing line of a book whose import refused its files: that a person
// must decide, and what becomes of them.
std::string refused_text(const std::string& title, const std::string& fate) {
  return title +
         ": the import refused the files, so the book is as it was; they look wrong, and a "
         "person must decide: " + fate;
}

// What the command line asks of an update, as it is parsed.
struct UpdateChoices {
  UpdateSettings settings;
  std::optional<std::string> source;  // --source as given; its addresses, checked as
  UpdateSettings source_settings;     // it was parsed, are in source_settings
  std::optional<std::string> timeout;  // as given
  bool canada = false;
  std::optional<TextEncoding> text_encoding;  // --text-encoding, when given
  bool allow_shrink = false;
};

// A limit of the downloads: a number from 1 to `most` for the option
// `name`, put into the choices by `set`.
struct LimitOption {
  const char* name;
  const char* value;
  const char* unit;  // in the usage error ("seconds"); nullptr: none
  int64_t most;
  std::string help;
  void (*set)(UpdateChoices& choices, int64_t number, const std::string& given);
};

// The limits, beside their help.
const std::vector<LimitOption>& limit_options() {
  static const std::vector<LimitOption> kLimits = {
      {"timeout", "SECONDS", "seconds", kMaxWaitSeconds,
       "give up on a server that does not connect, or sends under " +
           with_commas(kLowSpeedBytes) + " bytes a second, for this long (1 to " +
           std::to_string(kMaxWaitSeconds) + "; default " + std::to_string(kDefaultWaitSeconds) +
           ")",
       [](UpdateChoices& c, int64_t seconds, const std::string& given) {
         c.settings.limits.connect_seconds = static_cast<int>(seconds);
         c.settings.limits.stall_seconds = static_cast<int>(seconds);
         c.timeout = given;
       }},
      {"time-limit", "SECONDS", "seconds", kMaxTimeLimitSeconds,
       "give up when the whole run, its downloads and imports, takes longer (1 to " +
           std::to_string(kMaxTimeLimitSeconds) + "; default " +
           std::to_string(kDefaultTimeLimitSeconds) + ")",
       [](UpdateChoices& c, int64_t seconds, const std::string&) {
         c.settings.limits.time_limit_seconds = static_cast<int>(seconds);
       }},
      {"max-download", "MIB", "MiB", kMaxDownloadMib,
       "the most MiB a file may have, announced or fetched (1 to " +
           std::to_string(kMaxDownloadMib) + "; default " +
           std::to_string(kDefaultMaxDownloadBytes >> 20) + ")",
       [](UpdateChoices& c, int64_t mib, const std::string&) {
         c.settings.limits.max_bytes = mib << 20;
       }},
      {"size-factor", "N", nullptr, kMaxSizeFactor,
       "a file may grow to N times the size announced when it was asked (1 to " +
           std::to_string(kMaxSizeFactor) + "; default " + std::to_string(kDefaultSizeFactor) +
           ")",
       [](UpdateChoices& c, int64_t factor, const std::string&) {
         c.settings.limits.size_factor = static_cast<int>(factor);
       }},
  };
  return kLimits;
}

// The update command, its options taking their values into `choices`.
Command update_command(UpdateChoices& choices) {
  std::vector<Option> options = {
      {"source", "URL",
       "a mirror instead: the US files in the same layout below URL, Canada's as " +
           std::string(kMirrorCanadaPath) +
           "; it must keep the server's file dates (wget -N, rsync -t), which tell the "
           "daily files of the week",
       [&choices](const std::string& value) {
         std::string error;
         if (!set_update_source(choices.source_settings, value, &error)) return error;
         choices.source = value;
         return std::string();
       }},
      flag_option("canada", "Canada's list too", choices.canada),
      book_text_option(choices.text_encoding,
                       "by default update.conf's text-encoding, else the system's (" +
                           std::string(text_encoding_name(default_text_encoding())) + " here)"),
      flag_option("dry-run",
                  "ask the server and say what would be fetched and imported; nothing is "
                  "downloaded or written",
                  choices.settings.dry_run),
      flag_option("force",
                  "ask no server: import every book again from the files held in ROOT/cache",
                  choices.settings.force),
      flag_option("follow-other-hosts",
                  "follow a server's redirect to another host (by default a redirect stays on "
                  "the host asked, and never goes from https to http); every host a file "
                  "came from is named",
                  choices.settings.limits.follow_other_hosts)};
  for (const LimitOption& limit : limit_options()) {
    options.push_back({limit.name, limit.value, limit.help,
                       [&choices, &limit](const std::string& value) {
                         int64_t number = 0;
                         std::string why = number_option(limit.name, value, 1, limit.most, number);
                         if (why.empty()) {
                           limit.set(choices, number, value);
                         } else if (limit.unit != nullptr) {
                           why = "--" + std::string(limit.name) + " takes a number of " +
                                 limit.unit + " from 1 to " + std::to_string(limit.most);
                         }
                         return why;
                       }});
  }
  options.push_back(flag_option("allow-shrink",
                                "let the imports replace a book even with fewer than 90 % of its "
                                "records, for records that were really removed",
                                choices.allow_shrink));
  return Command{kName,
                 {"ROOT [--source] [--canada] [--text-encoding] [--dry-run] [--force] "
                  "[--follow-other-hosts] [--timeout] [--time-limit] [--max-download] "
                  "[--size-factor] [--allow-shrink]"},
                 kUpdateDescription,
                 std::move(options),
                 kUpdateAfter,
                 kUpdateExit};
}

// Shows each import as the update makes it: "US callbook: importing
// l_amat.zip, l_am_mon.zip" before the import's own lines, and what the
// import ended in after them.
class ImportPrinter final : public UpdateObserver {
 public:
  explicit ImportPrinter(const std::string& asked) : asked_(asked) {}

  void importing(const FetchReport& fetched, const BookFiles& book) override {
    std::printf("%s: importing %s\n", book_title(book.book), import_text(fetched, book).c_str());
    std::fflush(stdout);
  }

  void imported(const BookFiles& book, const Outcome& outcome) override {
    print_outcome(outcome, {.subcommand = kName,
                            .table = book.book == "us" ? "import-uls" : "import-ised",
                            .update_command = asked_.c_str()});
    std::fflush(stdout);
  }

 private:
  const std::string& asked_;  // the way past a refusal
};

// Says what became of each book of `fetched` after `applied`; what did not
// succeed goes to `end`.
void print_applied(const UpdateSettings& settings, const FetchReport& fetched,
                   const ApplyReport& applied, const std::string& asked, RunEnd& end) {
  for (size_t i = 0; i < applied.books.size(); ++i) {
    const ApplyReport::Entry& entry = applied.books[i];
    const BookFiles& book = fetched.books[i];
    const std::string title = book_title(entry.book);
    switch (entry.state) {
      case ApplyReport::State::kApplied:
        std::printf("%s: in place, from %s\n", title.c_str(), files_text(fetched, book).c_str());
        break;
      case ApplyReport::State::kCurrent:
        std::printf("%s: nothing new; in place, from %s\n", title.c_str(),
                    files_text(fetched, book).c_str());
        break;
      case ApplyReport::State::kWouldApply:
        std::printf("%s: would import %s\n", title.c_str(), import_text(fetched, book).c_str());
        break;
      case ApplyReport::State::kNotFetched:
        end.fail(title + ": " + book.error + "; the book is as it was" +
                 (settings.force ? "" : ", and the next update tries again"));
        break;
      case ApplyReport::State::kRefused: {
        for (const Refusal& refusal : entry.import.refusals) {
          end.keep(title + ": " + refusal.message);
        }
        const std::string fate = refusal_fate(entry.import, asked);
        end.refuse(refused_text(title, fate));
        end.wait(book, RunRecord::Result::kRefused, fate);
        break;
      }
      case ApplyReport::State::kFailed: {
        for (const std::string& message : entry.import.failures) end.keep(title + ": " + message);
        // The book imported but not recorded is imported again, as the
        // files of a failed import are.
        const std::string fate = entry.note.empty()
                                     ? "the files stay in " + update_cache_dir(settings) +
                                           " and the next update tries again"
                                     : "the next update imports them again";
        end.fail(title + ": " +
                 (!entry.note.empty() ? entry.note + "; " + fate
                  : entry.import.left_changes
                      ? "the import failed, and not every switch could be put back (see "
                        "above); " + fate
                      : "the import failed, so the book is as it was; " + fate));
        end.wait(book, RunRecord::Result::kFailed, fate);
        break;
      }
    }
  }
}

}  // namespace

int run_update(System& system, const Args& args) {
  UpdateChoices choices;
  int parsed;
  const std::optional<std::string> root =
      parse_root_command(update_command(choices), args, parsed);
  if (!root) return parsed;
  UpdateSettings& settings = choices.settings;
  settings.root = *root;
  if (!system.is_directory(settings.root)) {
    return failure(kName, settings.root +
                              " is not a directory; make the installation first "
                              "(talven-book init ROOT --call CALL)");
  }
  // A dry run writes nothing: a stopped write is told of, not put back.
  if (settings.dry_run) {
    report_stopped_writes(system, kName, settings.root);
  } else {
    finish_stopped_writes(system, kName, settings.root);
  }
  RunEnd end;
  // A dry run writes nothing, not even the record of the run.
  const auto finish = [&](Updater& updater) {
    return settings.dry_run ? end.status() : end.record(system, updater);
  };
  std::string error;
  settings.text_encoding = default_text_encoding();
  if (!read_update_settings(system, settings, &error)) {
    Updater updater(system, settings);
    end.fail(error);
    return finish(updater);
  }
  // The command line comes before the settings file.
  if (choices.source) take_update_source(choices.source_settings, settings);
  // A Canada book taken by this run alone is not refreshed by the daily
  // update, which reads the settings file: said at the end.
  const bool canada_once = choices.canada && !settings.canada;
  settings.canada = settings.canada || choices.canada;
  if (choices.text_encoding) settings.text_encoding = *choices.text_encoding;
  settings.progress = progress_wanted(system);
  settings.now = system.now();
  settings.imports = command_build_options(system);
  // Found once: a ROOT whose name leads to another user's directory by
  // the time the cache or a book is written is refused.
  settings.imports.owner = installation_owner(system, settings.root);
  settings.imports.allow_shrink = choices.allow_shrink;
  // The way past a refusal: this update as it was asked for.
  const std::string asked = command_text(settings.root, choices.source, choices.canada,
                                         choices.timeout, settings.force, choices.text_encoding,
                                         settings.limits.follow_other_hosts);

  Updater updater(system, settings);
  if (!settings.force && !http_support()) {
    end.fail(std::string(http_support_hint()) +
             " (talven-book update ROOT --force imports again what the cache holds).");
    std::fputs(manual_update_steps(system, settings).c_str(), stderr);
    return finish(updater);
  }
  const FetchReport fetched = updater.fetch();
  for (const UpdateFile& file : fetched.files) print_file(file, settings.force);
  for (const BookFiles& book : fetched.books) {
    for (const std::string& note : book.notes) {
      std::printf("%s: %s\n", book_title(book.book), note.c_str());
    }
  }
  if (!fetched.error.empty()) {
    end.fail(fetched.error + "; nothing was imported, the books are as they were");
    return finish(updater);
  }
  ImportPrinter printer(asked);
  const ApplyReport applied = updater.apply(
      fetched, import_appliers(system, settings, updater.cache_opener(), updater.deadline()),
      &printer);
  print_applied(settings, fetched, applied, asked, end);
  if (canada_once && !settings.dry_run) {
    std::printf("%s: %s/%s does not take Canada's list, so the daily update does not refresh "
                "this book: talven-book settings %s --canada yes makes it daily\n",
                book_title("canada"), settings.root.c_str(), kUpdateSettingsFile,
                shell_word(settings.root).c_str());
  }
  return finish(updater);
}

}  // namespace talven::tools
