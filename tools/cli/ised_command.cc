// The command that builds the Canada book from Canada's public amateur
// certificate list: import-ised.
#include <cstdio>

#include "book/build.h"
#include "cli/command.h"
#include "cli/report.h"
#include "format/call_key.h"
#include "ised/import_ised.h"
#include "synth/synthetic_list.h"

namespace talven::tools {

namespace {

constexpr const char* kImportIsedHelp =
    "Usage: talven-book import-ised SOURCE ROOT [--allow-shrink]\n"
    "       talven-book import-ised --write-synthetic-list FILE COUNT\n"
    "\n"
    "Builds the Canada book ROOT/DXBOOKS/CANADA.CBK from Canada's public\n"
    "amateur certificate list.  SOURCE is the published zip\n"
    "(amateur_delim.zip), the list amateur_delim.txt itself (a pipe too), or\n"
    "a directory holding it; in a zip or a directory the name is matched\n"
    "without regard to case.  The list is UTF-8 text with one header line\n"
    "and 18 fields a row separated by ';', found by their header names;\n"
    "every value is trimmed, and a '\"' is a character like any other.  The\n"
    "other books and the WP files are left as they are.\n"
    "\n"
    "Each row becomes one record.  Record fields: 0 the call, 1 surname (for\n"
    "a club the club's name, with its second line), 3 first name (empty for\n"
    "a club), 8 street, 9 city, 10 province, 11 postal code (for a club the\n"
    "club's address, not the trustee's), 12 the qualification: ADV\n"
    "(Advanced), HONS (Basic with Honours) or BASIC (Basic), with '+' when a\n"
    "Morse qualification (5 or 12 WPM) is held too.  UTF-8 text is kept as\n"
    "it is; commas inside values become spaces, and long values are cut at a\n"
    "character boundary so that every line stays under 256 characters.\n"
    "\n"
    "Counts of rows read, records written and clubs, and the rows refused by\n"
    "reason (not as many fields as the header, a call that is not Canadian,\n"
    "a call given by an earlier row, each listed as FILE:LINE) go to standard\n"
    "error, with progress when it is a terminal.  A refused row is skipped;\n"
    "a source that cannot be read, holds no list or an ambiguous one, whose\n"
    "header lacks a column, or that has more than 2000000 rows (so that the\n"
    "import stays within 512 MiB of memory, and a list from a pipe ends) is\n"
    "an error and nothing is written.  The import is refused, and the book\n"
    "left as it is, when the list has no well-formed row, when more than 1 %\n"
    "of its rows (and more than 10) are refused, or when the new book would\n"
    "hold fewer than 90 % of the records of the book it replaces.  The book\n"
    "is written beside its place and renamed into it, as talven-book build\n"
    "does.\n"
    "\n"
    "  --allow-shrink   replace the book even with fewer than 90 % of its\n"
    "                   records, for certificates that were really removed\n"
    "  --write-synthetic-list FILE COUNT\n"
    "                   writes a deterministic list of COUNT certificates (1 to\n"
    "                   700000) of made-up people and clubs, with a few refused\n"
    "                   rows, in the published layout to FILE, for measuring\n"
    "                   the import\n"
    "\n"
    "Exit status: 0 when the book was written, 1 when the source cannot be\n"
    "read, the import was refused or the book cannot be written, 2 on a\n"
    "usage error.\n";

}  // namespace

int run_import_ised(const Args& args) {
  if (wants_help(args)) return print_help(kImportIsedHelp);
  const char* kName = "import-ised";
  if (!args.empty() && args[0] == "--write-synthetic-list") {
    return run_write_synthetic(kName, args, "FILE", kMaxSyntheticCertificates,
                               write_synthetic_ised_list);
  }
  BuildOptions options = command_build_options();
  std::vector<std::string> places;
  for (const std::string& arg : args) {
    if (arg == "--allow-shrink") {
      options.allow_shrink = true;
    } else if (!arg.empty() && arg[0] == '-') {
      return usage_error(kName, "unknown option " + arg);
    } else {
      places.push_back(arg);
    }
  }
  if (places.size() != 2) return usage_error(kName, "needs SOURCE and ROOT");
  finish_stopped_writes(kName, places[1]);
  const Outcome outcome = import_ised(IsedRequest{places[0], places[1], options});
  print_outcome(outcome,
                {.subcommand = kName, .table = kName, .closing = "the book was left as it is"});
  return outcome_status(outcome);
}

}  // namespace talven::tools
