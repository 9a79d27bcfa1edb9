// The command that builds the Canada book from Canada's public amateur
// certificate list: import-ised.
#include <cstdio>
#include <optional>

#include "book/build.h"
#include "cli/command.h"
#include "system/owner.h"
#include "cli/report.h"
#include "format/call_key.h"
#include "ised/import_ised.h"
#include "synth/synthetic_list.h"

namespace talven::tools {

namespace {

constexpr const char* kImportIsedDescription =
    "Builds the Canada book ROOT/DXBOOKS/CANADA.CBK from Canada's public\n"
    "amateur certificate list.  SOURCE is the published zip\n"
    "(amateur_delim.zip), the list amateur_delim.txt itself (a pipe too), or\n"
    "a directory holding it; in a zip or a directory the name is matched\n"
    "without regard to case.  The list is text with one header line (a\n"
    "byte-order mark before it is ignored) and 18 fields a row separated by\n"
    "';', found by their header names; every value is trimmed, and a '\"' is\n"
    "a character like any other.  Its text is read as UTF-8 where the whole\n"
    "list is valid UTF-8, else as Windows-1252 (a list saved in Latin-1),\n"
    "which the counts and the first line that is not UTF-8 say.  The other\n"
    "books and the WP files are left as they are.\n"
    "ROOT must be a directory already (talven-book init ROOT --call CALL\n"
    "makes an installation).\n"
    "\n"
    "Each row becomes one record.  Record fields: 0 the call, 1 surname (for\n"
    "a club the club's name, with its second line), 3 first name (empty for\n"
    "a club), 8 street, 9 city, 10 province, 11 postal code (for a club the\n"
    "club's address, not the trustee's), 12 the qualification: ADV\n"
    "(Advanced), HONS (Basic with Honours) or BASIC (Basic), with '+' when a\n"
    "Morse qualification (5 or 12 WPM) is held too.  The text is written in\n"
    "the encoding of --text-encoding; commas inside values become spaces, and\n"
    "long values are cut at a character boundary so that every line stays\n"
    "under 256 bytes.\n"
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
    "does.\n";

constexpr const char* kImportIsedExit =
    "Exit status: 0 when the book was written, 1 when ROOT is not a\n"
    "directory, the source cannot be read, the import was refused or the\n"
    "book cannot be written, 2 on a usage error.\n";

}  // namespace

int run_import_ised(System& system, const Args& args) {
  BuildOptions options = command_build_options(system);
  std::optional<TextEncoding> text;
  std::string list_file;
  const Command command{
      "import-ised",
      {"SOURCE ROOT [--allow-shrink] [--text-encoding]", "--write-synthetic-list COUNT"},
      kImportIsedDescription,
      {allow_shrink_option(options.allow_shrink, "certificates"),
       book_text_option(text, default_text_encoding_text()),
       text_option("write-synthetic-list", "FILE",
                   "writes a deterministic list of COUNT certificates (1 to " +
                       std::to_string(kMaxSyntheticCertificates) +
                       ") of made-up people and clubs, with a few refused rows, in the "
                       "published layout to FILE, for measuring the import",
                   list_file)},
      "",
      kImportIsedExit};
  int status;
  const std::optional<Args> places = parse_command_line(command, args, status);
  if (!places) return status;
  if (!list_file.empty()) {
    return run_write_synthetic(system, command, "write-synthetic-list FILE", list_file, *places,
                               kMaxSyntheticCertificates, write_synthetic_ised_list);
  }
  if (places->size() != 2) return usage_error(command, "needs SOURCE and ROOT");
  finish_stopped_writes(system, command.name, (*places)[1]);
  options.owner = installation_owner(system, (*places)[1]);
  const Outcome outcome =
      import_ised(system, IsedRequest{(*places)[0], (*places)[1], options,
                                      text.value_or(default_text_encoding())});
  print_outcome(outcome, {.subcommand = command.name,
                          .table = command.name,
                          .closing = "the book was left as it is"});
  return outcome_status(outcome);
}

}  // namespace talven::tools
