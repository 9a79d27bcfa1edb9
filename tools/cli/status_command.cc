// The status command: what the books of an installation were made from,
// and how its last update ended, for a person or a monitor.
#include <time.h>

#include <cstdio>
#include <optional>
#include <string>

#include "base/text.h"
#include "cli/command.h"
#include "cli/default_root.h"
#include "cli/schedule_command.h"
#include "setup/shell_word.h"
#include "system/paths.h"
#include "update/status.h"
#include "update/update.h"

namespace talven::tools {

namespace {

// Shown by the command's help. The labels and notes it describes are printed by print_book and
// run_status below, and a change to what they say belongs here as well.
constexpr const char* kStatusDescription =
    "Shows what talven-book update put in place under ROOT and how its last\n"
    "run ended.  Without ROOT, the installation that the default\n"
    "configuration names (the user's, ~/.config/talven/talven.CFG, or else the\n"
    "system's, /etc/talven/talven.CFG: the one the program reads when it\n"
    "finds none beside itself, where it runs or along PATH), said first.  For\n"
    "each book (the US callbook, and the Canada book when\n"
    "ROOT/update.conf asks for it or an update made it): its record count,\n"
    "when update switched it in, the downloads it was made from with the\n"
    "server's dates, whether the cache holds newer files and what becomes of\n"
    "them (the next update imports them; where the last update refused or\n"
    "failed on those very files, what it said: that every update refuses\n"
    "them again until they change, say), and whether the book in place is\n"
    "still the one update switched in (a book written since by build or an\n"
    "import by hand is imported again by the next update; a Canada book\n"
    "that ROOT/update.conf does not ask for, only by update --canada, and the\n"
    "daily update does not refresh it).  Then the last update's end: its\n"
    "time, its result (succeeded, failed or refused) and, when it did not\n"
    "succeed, its messages; and what the daily update takes (the books, the\n"
    "source), when it runs and what runs it (a systemd user timer, a line of\n"
    "the user's crontab, the package's timer, or nothing).  Times are in UTC,\n"
    "but for the time of day, as update.conf keeps it.\n"
    "Nothing is written: a write stopped among its switches is said on\n"
    "standard error, with the command that puts it back (talven-book check\n"
    "ROOT --repair, or any command that writes in ROOT).\n";

// A missing ROOT gives 2 when no default names an installation, but a ROOT that is no directory
// gives 1, so a monitor can tell a wrong call from a wrong place.
constexpr const char* kStatusExit =
    "Exit status: 0 when the last update succeeded; 1 when it failed or\n"
    "refused its files, when no update is recorded, or when ROOT is not a\n"
    "directory; 2 on a usage error, and without ROOT when no default\n"
    "configuration names an installation.  A monitor can run it after the\n"
    "timer.\n";

const char* kName = "status";

// "  LABEL            TEXT": one line of a part, the label column 19 wide;
// an empty label continues the line above.
void line(const char* label, const std::string& text) {
  // Two spaces and a field of 17 make the 19 columns: "newer in cache" has 14 characters and is
  // followed by 3 spaces. A label longer than 17 is not cut but pushes its text to the right, out
  // of line with the others.
  std::printf("  %-17s%s\n", label, text.c_str());
}

// Without a date from the server the path stands alone; with one it reads PATH (modified DATE).
std::string source_text(const SourceFile& source) {
  return source.path +
         (source.stamp.last_modified.empty() ? "" : " (modified " + source.stamp.last_modified + ")");
}

// Prints the record of the book first, then what waits in the cache, then whether the daily update
// takes it. The three parts are independent, so a book not switched in yet can still show newer
// files.
void print_book(const BookStatus& book, const std::string& root) {
  // Who imports what the book is told of: the next update, or for a book
  // the settings do not take only an update that is told to.
  const std::string importer =
      book.taken ? "the next update imports"
                 : "talven-book update " + shell_word(root) + " --canada imports";
  const std::string unless_told =
      book.taken ? "" : ", as " + root + "/update.conf does not take Canada's list";
  std::printf("%s\n", book_title(book.book));
  if (!book.record) {
    line("", "not switched in by an update yet");
  } else {
    const BookRecord& record = *book.record;
    // A negative number stands for a count that is not known; 0 is a real count and is printed as
    // one.
    line("records", record.records < 0 ? "unknown" : with_commas(record.records));
    line("switched in", utc_time_text(record.switched));
    for (size_t i = 0; i < record.sources.size(); ++i) {
      // The label is given for the first source alone, so a book made from two downloads shows the
      // second below the first as a continued line.
      line(i == 0 ? "made from" : "", source_text(record.sources[i]));
    }
    if (!book.changed.empty()) {
      line("changed", "since it was switched in: " + book.changed);
      line("", "(written by something else: " + importer + " the book again" + unless_told + ")");
    }
  }
  // Stands outside the branch for a recorded book, because files may wait in the cache before any
  // update has switched the book in.
  for (size_t i = 0; i < book.newer.size(); ++i) {
    line(i == 0 ? "newer in cache" : "", source_text(book.newer[i]));
  }
  // What becomes of them: as the last update said where it refused or
  // failed on these files.
  if (book.waiting) {
    line("", std::string(book.waiting->result == RunRecord::Result::kRefused
                             ? "(refused by the last update: "
                             : "(the last update's import failed on them: ") +
                 book.waiting->fate + ")");
  } else if (!book.newer.empty()) {
    // Reached when the last update left no word on these files; otherwise its own message is
    // shown, since promising an import of files that were just refused would mislead.
    line("", "(" + importer + " them" + unless_told + ")");
  }
  if (!book.taken) {
    line("not refreshed", "by the daily update, as " + root + "/update.conf does not take "
                          "Canada's list: talven-book settings " + shell_word(root) +
                          " --canada yes makes it daily");
  }
}

}  // namespace

// Settles ROOT, reports a stopped write without touching it, then prints the books, the last
// update and the daily update in that order. Trouble met on the way is said on standard error, and
// the exit status is taken from the installation's status at the end.
int run_status(System& system, const Args& args) {
  const Command command{kName, {"[ROOT]"}, kStatusDescription, {}, "", kStatusExit};
  int parsed;
  const std::optional<Args> operands = parse_command_line(command, args, parsed);
  if (!operands) return parsed;
  if (operands->size() > 1) return usage_error(command, "more than one ROOT: " + (*operands)[1]);
  std::string root;
  if (operands->empty()) {
    const DefaultInstallation found = default_root(system);
    // Needs a root and not just a configuration file, since everything shown below is looked up
    // under ROOT; a default that names no installation is a usage error.
    if (found.root.empty()) {
      return usage_error(command, "no ROOT given, and " + found.error + "; give ROOT");
    }
    root = found.root;
    std::printf("Status of %s\n", default_root_text(found).c_str());
  } else {
    root = operands->front();
  }
  if (!system.is_directory(root)) return failure(kName, root + " is not a directory");
  // A write stopped among its switches is told of, and left as it is.
  report_stopped_writes(system, kName, root);
  const InstallationStatus status = installation_status(system, root);
  // Settings that cannot be read are said and the report goes on; the value of failure is not used
  // here.
  if (!status.settings_error.empty()) failure(kName, status.settings_error);
  for (const BookStatus& book : status.books) print_book(book, root);
  std::printf("Last update\n");
  if (!status.last) {
    // ROOT is quoted for the shell, as the command is there to be pasted.
    line("", "none recorded (talven-book update " + shell_word(root) + " makes one)");
  } else {
    line("ended", utc_time_text(status.last->ended));
    line("result", result_word(status.last->result));
    for (size_t i = 0; i < status.last->messages.size(); ++i) {
      line(i == 0 ? "message" : "", status.last->messages[i]);
    }
  }
  std::string error;
  // The daily job belongs to an absolute path, so ROOT is made absolute and loses its closing
  // slashes: /srv/talven/ and /srv/talven then ask about the same job. The test on the size keeps
  // the root directory "/" from becoming empty.
  std::string absolute = lexically_normal(system.absolute(root));
  while (absolute.size() > 1 && absolute.ends_with('/')) absolute.pop_back();
  // No time is passed, as status asks for none of its own. Where no job can be made the whole part
  // is left out, heading included, and the exit status is not affected.
  if (const std::optional<DailyJob> job = daily_job(system, absolute, std::nullopt, &error)) {
    std::printf("Daily update\n");
    for (const auto& [label, text] : daily_job_lines(system, *job)) line(label.c_str(), text);
  }
  return status.ok() ? kToolOk : kToolProblems;
}

}  // namespace talven::tools
