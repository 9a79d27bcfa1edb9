// The update command: an installation brought up to date from the public
// download sites, through the same imports as import-uls and import-ised.
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/text.h"
#include "cli/command.h"
#include "cli/report.h"
#include "update/http_client.h"
#include "update/update.h"

namespace talven::tools {

namespace {

constexpr const char* kUpdateDescription =
    "Brings the installation under ROOT up to date from the public download\n"
    "sites.  From the US licensing authority's address,\n"
    "https://data.fcc.gov/download/pub/uls/, it takes the weekly file of the\n"
    "whole licence database, complete/l_amat.zip, and of the daily files\n"
    "daily/l_am_sun.zip ... daily/l_am_sat.zip those that the server last\n"
    "modified after it, oldest first (the others are of the week before).\n"
    "With --canada it takes Canada's list as well,\n"
    "https://apc-cap.ic.gc.ca/datafiles/amateur_delim.zip.\n"
    "\n"
    "Downloads are kept in ROOT/cache.  Each file is asked for on condition\n"
    "that it changed (ETag, If-Modified-Since); a download cut short is\n"
    "resumed by the next update; every zip is read whole and its CRCs\n"
    "checked before it is used, and a copy held that fails is fetched anew.\n"
    "A Last-Modified date more than an hour ahead of the clock here is not\n"
    "believed.  No file of the cache is written through a symbolic link, and\n"
    "what an update makes is the installation owner's, also when root runs\n"
    "it.  Then the US book is imported from the weekly and daily files as\n"
    "import-uls does, and the Canada book from the list as import-ised does,\n"
    "each only when its files are not the ones it was last built from.  A\n"
    "download that fails, is cut short or damaged or passes a limit below\n"
    "ends the update before any book is touched.  An import that refuses its\n"
    "files (they look wrong: the floors of import-uls and import-ised) or\n"
    "fails ends it too and leaves its book as it was (a US book imported\n"
    "before it stays in place); the files are not recorded as the book's, so\n"
    "the next update imports them again.  A refusal names the command that\n"
    "lets the files through where there is one (talven-book update ROOT\n"
    "--allow-shrink).  Standard output says what was fetched, what was\n"
    "imported and what is now in place.\n";

constexpr const char* kUpdateAfter =
    "ROOT/update.conf may hold the same settings, one a line, as\n"
    "\"source = URL\" and \"canada = yes\"; the command line comes first.\n"
    "Without libcurl in the build, update says how to do it all by hand.\n";

constexpr const char* kUpdateExit =
    "Exit status: 0 when the installation is up to date (or, with --dry-run,\n"
    "the server was asked); 1 when a download or an import failed, or this\n"
    "talven-book cannot download: the next update may succeed; 2 on a usage\n"
    "error; 3 when an import refused its files: they look wrong, and a person\n"
    "must decide.  Every book whose import refused or failed is as it was.\n";

const char* book_title(const std::string& book) {
  return book == "us" ? "US callbook" : "Canada book";
}

std::string modified_note(const UpdateFile& file) {
  return file.stamp.last_modified.empty() ? std::string()
                                          : " (modified " + file.stamp.last_modified + ")";
}

std::string bytes_text(int64_t bytes) {
  return bytes < 0 ? std::string("size not given") : with_commas(bytes) + " bytes";
}

void print_file(const UpdateFile& file) {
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
    case State::kLeftOut:
      what = "left out, not newer than the weekly file" + modified_note(file);
      break;
    case State::kAbsent:
      what = "not on the server";
      break;
    case State::kFailed:
      what = "failed";
      break;
    case State::kAsked:
    case State::kNotAsked:
      return;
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

std::string names_text(const FetchReport& report, const BookFiles& book) {
  std::string text;
  for (size_t i : book.files) {
    if (!text.empty()) text += ", ";
    text += report.files[i].name;
  }
  return text;
}

}  // namespace

int run_update(const Args& args) {
  UpdateSettings settings;
  std::optional<std::string> source;
  bool canada = false;
  bool allow_shrink = false;
  const Command command{
      "update",
      {"ROOT [--source] [--canada] [--dry-run] [--timeout] [--time-limit] [--max-download] "
       "[--size-factor] [--allow-shrink]"},
      kUpdateDescription,
      {{"source", "URL",
        "a mirror instead: the US files in the same layout below URL, Canada's as " +
            std::string(kMirrorCanadaPath),
        [&source](const std::string& value) {
          UpdateSettings scratch;
          std::string error;
          if (!set_update_source(scratch, value, &error)) return error;
          source = value;
          return std::string();
        }},
       flag_option("canada", "Canada's list too", canada),
       flag_option("dry-run",
                   "ask the server and say what would be fetched and imported; nothing is "
                   "downloaded or written",
                   settings.dry_run),
       {"timeout", "SECONDS",
        "give up on a server that does not connect, or sends under " +
            with_commas(kLowSpeedBytes) + " bytes a second, for this long (1 to " +
            std::to_string(kMaxWaitSeconds) + "; default " +
            std::to_string(kDefaultWaitSeconds) + ")",
        [&settings](const std::string& value) {
          int64_t seconds = 0;
          if (!number_option("timeout", value, 1, kMaxWaitSeconds, seconds).empty()) {
            return "--timeout takes a number of seconds from 1 to " +
                   std::to_string(kMaxWaitSeconds);
          }
          settings.limits.connect_seconds = static_cast<int>(seconds);
          settings.limits.stall_seconds = static_cast<int>(seconds);
          return std::string();
        }},
       {"time-limit", "SECONDS",
        "give up when all downloads of the run take longer (1 to " +
            std::to_string(kMaxTimeLimitSeconds) + "; default " +
            std::to_string(kDefaultTimeLimitSeconds) + ")",
        [&settings](const std::string& value) {
          int64_t seconds = 0;
          if (!number_option("time-limit", value, 1, kMaxTimeLimitSeconds, seconds).empty()) {
            return "--time-limit takes a number of seconds from 1 to " +
                   std::to_string(kMaxTimeLimitSeconds);
          }
          settings.limits.time_limit_seconds = static_cast<int>(seconds);
          return std::string();
        }},
       {"max-download", "MIB",
        "the most MiB a file may have, announced or fetched (1 to " +
            std::to_string(kMaxDownloadMib) +
            "; default " + std::to_string(kDefaultMaxDownloadBytes >> 20) + ")",
        [&settings](const std::string& value) {
          int64_t mib = 0;
          if (!number_option("max-download", value, 1, kMaxDownloadMib, mib).empty()) {
            return "--max-download takes a number of MiB from 1 to " +
                   std::to_string(kMaxDownloadMib);
          }
          settings.limits.max_bytes = mib << 20;
          return std::string();
        }},
       {"size-factor", "N",
        "a file may grow to N times the size announced when it was asked (1 to " +
            std::to_string(kMaxSizeFactor) + "; default " +
            std::to_string(kDefaultSizeFactor) + ")",
        [&settings](const std::string& value) {
          int64_t factor = 0;
          const std::string why = number_option("size-factor", value, 1, kMaxSizeFactor, factor);
          settings.limits.size_factor = static_cast<int>(factor);
          return why;
        }},
       flag_option("allow-shrink",
                   "let the imports replace a book even with fewer than 90 % of its records, "
                   "for records that were really removed",
                   allow_shrink)},
      kUpdateAfter,
      kUpdateExit};
  const char* kName = command.name;
  int parsed;
  const std::optional<std::string> root = parse_root_command(command, args, parsed);
  if (!root) return parsed;
  settings.root = *root;
  std::error_code ec;
  if (!std::filesystem::is_directory(settings.root, ec)) {
    return failure(kName, settings.root +
                              " is not a directory; make the installation first "
                              "(talven-book init ROOT --call CALL)");
  }
  finish_stopped_writes(kName, settings.root);
  std::string error;
  if (!read_update_settings(settings, &error)) return failure(kName, error);
  // The command line comes before the settings file (its --source was
  // checked as it was read).
  if (source) set_update_source(settings, *source, &error);
  settings.canada = settings.canada || canada;
  settings.progress = progress_wanted();
  settings.now = static_cast<int64_t>(std::time(nullptr));
  settings.imports = command_build_options();
  settings.imports.allow_shrink = allow_shrink;

  if (!http_support()) {
    failure(kName, std::string(http_support_hint()) + ".");
    std::fputs(manual_update_steps(settings).c_str(), stderr);
    return kToolProblems;
  }

  Updater updater(settings);
  const FetchReport fetched = updater.fetch();
  for (const UpdateFile& file : fetched.files) print_file(file);
  if (!fetched.ok) {
    std::fflush(stdout);  // the lines above come first where both go to one log
    return failure(kName, fetched.error + "; nothing was imported, the books are as they were");
  }

  // "US callbook: importing l_amat.zip, l_am_mon.zip", before the import's
  // own lines, and what the import ended in after them.
  const auto say_importing = [](const char* title, const std::vector<std::string>& zips) {
    std::string names;
    for (const std::string& zip : zips) {
      names += (names.empty() ? "" : ", ") + std::filesystem::path(zip).filename().string();
    }
    std::printf("%s: importing %s\n", title, names.c_str());
    std::fflush(stdout);
  };
  const Appliers imports = import_appliers(settings);
  const auto shown = [&](const std::string& book, const char* table,
                         const std::function<Outcome(const std::vector<std::string>&)>& import) {
    return [&, book, table](const std::vector<std::string>& zips) {
      say_importing(book_title(book), zips);
      Outcome outcome = import(zips);
      print_outcome(outcome,
                    {.subcommand = kName, .table = table, .update_root = settings.root.c_str()});
      std::fflush(stdout);
      return outcome;
    };
  };
  const Appliers appliers{shown("us", "import-uls", imports.us),
                          shown("canada", "import-ised", imports.canada)};
  const ApplyReport applied = updater.apply(fetched, appliers);
  int status = kToolOk;
  for (size_t i = 0; i < applied.books.size(); ++i) {
    const ApplyReport::Entry& entry = applied.books[i];
    const BookFiles& book = fetched.books[i];
    const char* title = book_title(entry.book);
    switch (entry.state) {
      case ApplyReport::State::kApplied:
        std::printf("%s: in place, from %s\n", title, files_text(fetched, book).c_str());
        break;
      case ApplyReport::State::kCurrent:
        std::printf("%s: nothing new; in place, from %s\n", title,
                    files_text(fetched, book).c_str());
        break;
      case ApplyReport::State::kWouldApply:
        std::printf("%s: would import %s\n", title, names_text(fetched, book).c_str());
        break;
      case ApplyReport::State::kRefused:
        std::fflush(stdout);
        failure(kName, std::string(title) +
                           ": the import refused the files, so the book is as it was; they "
                           "look wrong, and a person must decide (see above): the next "
                           "update refuses them again unless they change on the server or "
                           "the way named above lets them through");
        status = kToolRefused;
        break;
      case ApplyReport::State::kFailed:
        std::fflush(stdout);
        failure(kName, std::string(title) + ": " +
                           (!entry.note.empty() ? entry.note
                            : entry.import.left_changes
                                ? "the import failed, and not every switch could be put back "
                                  "(see above); the files stay in " + update_cache_dir(settings) +
                                      " and the next update tries again"
                                : "the import failed, so the book is as it was; the files "
                                  "stay in " + update_cache_dir(settings) +
                                      " and the next update tries again"));
        status = kToolProblems;
        break;
    }
  }
  return status;
}

}  // namespace talven::tools
