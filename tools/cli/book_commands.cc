// The commands that build an installation from record files: build and
// wp.
#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "book/build.h"
#include "book/wp_build.h"
#include "cli/command.h"
#include "system/owner.h"
#include "cli/report.h"
#include "format/call_key.h"

namespace talven::tools {

namespace {

constexpr const char* kBuildDescription =
    "Builds the books of the installation under ROOT from record files:\n"
    "ROOT/CALLBK/CALLBKC.DAT and its block index ROOT/CALLBK/CALLBKC.IDX from\n"
    "--us, and ROOT/DXBOOKS/UK.CBK, ITALY.CBK and CANADA.CBK from --uk,\n"
    "--italy and --canada.  A book whose file is not given is left as it is.\n"
    "ROOT must be a directory already: one that does not exist is refused\n"
    "and nothing is made (talven-book init ROOT --call CALL makes an\n"
    "installation, mkdir ROOT a directory for books alone).\n"
    "\n"
    "A record file holds one record per line, comma-separated fields, field 0\n"
    "the call as written; lines may end with LF or CR LF and come in any\n"
    "order, and a UTF-8 byte order mark before the first is skipped.  It may\n"
    "be a pipe: the lines are read one at a time and sorted in runs on a\n"
    "temporary file beside the book, so the build stays within 512 MiB of\n"
    "memory however many there are.  US calls are brought into the six-character key form (K3ABC\n"
    "becomes \"K 3ABC\"), other calls into capitals; each book is sorted the\n"
    "way the program searches it (records with equal keys keep their order)\n"
    "and written with bare line feeds.  A line of two fields, a call and\n"
    "another call, is a cross-reference to that other call.\n"
    "\n"
    "Refused, with the file and line: a call without the US form in the US\n"
    "file, a UK/Italian/Canadian call that does not begin with G/I/V, a line\n"
    "of 256 characters or more with its line feed, a NUL, carriage return\n"
    "inside a line or 0x1A byte, two records with the same key, a book over\n"
    "2147483647 bytes (a record file is refused as soon as its records pass\n"
    "that), and a book with fewer than 90 % of the records of the book it\n"
    "replaces; at most 1000 refused lines are listed.  Nothing is written\n"
    "then.  Otherwise every file is written beside its place and synced,\n"
    "then switched in: the US book and its index together, as the directory\n"
    "CALLBK (a lookup sees the old pair or the new one), each other book by\n"
    "one rename.  A failure, or a signal (Ctrl-C, SIGTERM, ...), before the\n"
    "last switch puts back what was switched; a build killed among its\n"
    "switches is put back by the next talven-book command on ROOT.\n";

constexpr const char* kBuildExit =
    "Exit status: 0 when the books were written, 1 when ROOT is not a\n"
    "directory, a record was refused or a file could not be read or written,\n"
    "2 on a usage error.\n";

constexpr const char* kWpDescription =
    "Builds the WP files of the installation under ROOT, ROOT/wp/WP_SYS.NDX\n"
    "and ROOT/wp/WP.SYS, from FILE, whose lines are CALL,TEXT: the call as\n"
    "the program prints it (1 to 6 letters and digits, no spaces; small\n"
    "letters become capitals) and the text shown after the record, at most\n"
    "162 bytes (everything after the first comma).  The program prints the\n"
    "text of a record's call after the record.\n"
    "\n"
    "Refused, with the file and line: a call of more than 6 characters or\n"
    "with other characters, a longer text, a second text for one call, a\n"
    "line without a comma, and more texts than WP.SYS holds (as soon as\n"
    "there are).  Nothing is written then.  ROOT must be a directory\n"
    "already (talven-book init ROOT --call CALL makes one).\n";

constexpr const char* kWpExit =
    "Exit status: 0 when the files were written, 1 when ROOT is not a\n"
    "directory, a line was refused or a file could not be read or written,\n"
    "2 on a usage error.\n";

}  // namespace

int run_build(System& system, const Args& args) {
  BuildRequest request;
  request.options = command_build_options(system);
  BuildOptions& options = request.options;
  // --us FILE, --uk FILE, --italy FILE, --canada FILE: the record file of
  // each book.
  const auto book_file = [&request](const char* flag, BookKind kind, const char* book) {
    return text_option(flag, "FILE", std::string("the record file of ") + book,
                       request.record_files[book_index(kind)]);
  };
  const Command command{
      "build",
      {"ROOT [--us] [--uk] [--italy] [--canada] [--block-size] [--allow-duplicates] "
       "[--allow-shrink]"},
      kBuildDescription,
      {book_file("us", BookKind::BOOK_US, "the US callbook and its block index"),
       book_file("uk", BookKind::BOOK_UK, "the UK book"),
       book_file("italy", BookKind::BOOK_ITALY, "the Italian book"),
       book_file("canada", BookKind::BOOK_CANADA, "the Canada book"),
       block_size_option(options.block_size),
       flag_option("allow-duplicates",
                   "keep records with equal keys; the first given is the one the program finds",
                   options.allow_duplicates),
       allow_shrink_option(options.allow_shrink, "records")},
      "",
      kBuildExit};
  int status;
  const std::optional<std::string> root = parse_root_command(command, args, status);
  if (!root) return status;
  request.root = *root;
  if (std::all_of(request.record_files.begin(), request.record_files.end(),
                  [](const std::string& f) { return f.empty(); })) {
    return usage_error(command, "no record file given (--us, --uk, --italy, --canada)");
  }
  finish_stopped_writes(system, command.name, request.root);
  request.options.owner = installation_owner(system, request.root);
  const Outcome outcome = build_from_record_files(system, request);
  print_outcome(outcome, {.subcommand = command.name});
  return outcome_status(outcome);
}

int run_wp(System& system, const Args& args) {
  WpRequest request;
  request.options = command_build_options(system);
  const Command command{"wp",
                        {"ROOT --from"},
                        kWpDescription,
                        {text_option("from", "FILE", "the CALL,TEXT lines", request.from)},
                        "",
                        kWpExit};
  int status;
  const std::optional<std::string> root = parse_root_command(command, args, status);
  if (!root) return status;
  request.root = *root;
  if (request.from.empty()) return usage_error(command, "no --from FILE given");
  finish_stopped_writes(system, command.name, request.root);
  request.options.owner = installation_owner(system, request.root);
  const Outcome outcome = build_wp_from_file(system, request);
  print_outcome(outcome, {.subcommand = command.name});
  return outcome_status(outcome);
}

}  // namespace talven::tools
