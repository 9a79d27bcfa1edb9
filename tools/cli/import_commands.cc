// The commands that build installations from generated or published data:
// synth and import-uls.
#include <cstdio>
#include <optional>

#include "base/decimal.h"
#include "book/build.h"
#include "book/wp_build.h"
#include "cli/command.h"
#include "system/owner.h"
#include "cli/report.h"
#include "format/call_key.h"
#include "synth/synth.h"
#include "synth/synthetic_dump.h"
#include "uls/import_uls.h"

namespace talven::tools {

namespace {

// synth's records and seed when none are given, and the most records.
constexpr int64_t kDefaultSynthRecords = 10000;
constexpr int64_t kMaxSynthRecords = 14000000;
constexpr uint64_t kDefaultSynthSeed = 1;

constexpr const char* kImportDescription =
    "Builds the US callbook ROOT/CALLBK/CALLBKC.DAT and its block index\n"
    "ROOT/CALLBK/CALLBKC.IDX from the public US amateur licence dump.  Each\n"
    "SOURCE is a downloaded zip (l_amat.zip, l_am_mon.zip, ...) or a directory\n"
    "of its unpacked files; the first is the weekly full dump, every later\n"
    "one a daily file, applied in the order given: all lines of a licence's\n"
    "system identifier in a later source replace its lines from the earlier\n"
    "ones (a licence cancelled in a daily file leaves the book; a new call\n"
    "moves the record, and the old call becomes a cross-reference).  The\n"
    "sources are judged before any is read: a source is the full dump or a\n"
    "daily file by its name (l_amat, l_am_DAY, as zip or directory) and by\n"
    "the folder its counts member lists; one that neither tells, a daily\n"
    "file first or alone, a second full dump, and a daily file that its\n"
    "counts member dates before the full dump or the daily file before it are\n"
    "refused, with the right order shown.  ROOT must be a directory already\n"
    "(talven-book init ROOT --call CALL makes an installation).  The\n"
    "pipe-separated files HD.dat, AM.dat and EN.dat are joined on their\n"
    "unique system identifier (field 2); names are matched without regard to\n"
    "case (two that differ only in case are refused), and fields past the\n"
    "ones read are ignored.  The files are Windows-1252 text with CR LF line\n"
    "ends (a file that starts with a UTF-8 byte-order mark is read as UTF-8);\n"
    "the book is written in the encoding of --text-encoding.  A line that\n"
    "does not begin with the file's record type continues the record before\n"
    "it (a line break inside a value, written CR CR LF, several with empty\n"
    "lines between), each break becoming one space.  The other books and the\n"
    "WP files are left as they are.\n"
    "\n"
    "A licence is taken when its status (HD field 6) is A and its expiry has\n"
    "not passed: status A lasts through the two years of grace after the\n"
    "expiry, so a licence that expired before the dump's date (from the\n"
    "counts member of the last source that has one, else today's) is left\n"
    "out.  No expiry before today is written.  Of several licences for one\n"
    "call the latest grant is taken.  Only the licensee's own EN row (entity\n"
    "type L, field 6) makes the record; contacts' rows and those of the\n"
    "parties of a transfer are counted by type and skipped.  Record fields:\n"
    "0 the call, 1 last name (EN 11; the entity name, EN 8, for clubs),\n"
    "2 suffix, 3 first name, 4 middle initial, 5 empty, 6 grant and 7 expiry\n"
    "date as YYDDD, 8 street (EN 16), or PO BOX and the PO box (EN 20) when\n"
    "it is empty, 9 city, 10 state, 11 ZIP (nine digits as 12345-6789),\n"
    "12 operator class, 13 previous call, 14 previous class.  Classes:\n"
    "E EXTRA, A ADV, G GEN, T TECH, P TECH+, N NOVICE.  A comma inside a value\n"
    "becomes a space, values are trimmed, and long fields are cut at a\n"
    "character boundary so that every line stays under 256 bytes.  A previous\n"
    "call that no record holds becomes a cross-reference to the station's\n"
    "current call.\n"
    "\n"
    "A daily file holding none of HD.dat, AM.dat and EN.dat (the 160-byte zip\n"
    "of a day without changes) or empty ones is a day without changes; one\n"
    "holding some but not all is refused.  Counts of licences read, records\n"
    "and cross-references written, and lines skipped by reason (inactive,\n"
    "expired, call not in the US form, superseded, malformed with FILE:LINE\n"
    "and the call), EN rows of others by type and the days without changes\n"
    "go to standard error, with progress when it is a terminal.  The import\n"
    "is refused, and the book left as it is, when a file of the full dump has\n"
    "no well-formed line, when more than 1 % of a file's lines (and more than\n"
    "10) are malformed, when more than 1 % of the active licences (and more\n"
    "than 10) have no EN row of the licensee, when a data file's line feeds\n"
    "differ from what the source's counts member gives, when the new book\n"
    "would hold fewer than 90 % of the records of the book it replaces, or\n"
    "when the dump names more than 3000000 active licences (or its daily\n"
    "files more system identifiers), so that the import stays within 512 MiB\n"
    "of memory.  The book and its index are switched in together, as\n"
    "talven-book build does.\n";

constexpr const char* kImportExit =
    "Exit status: 0 when the book was written, 1 when ROOT or a source is\n"
    "missing, a source cannot be read, the import was refused or the book\n"
    "cannot be written, 2 on a usage error.\n";

constexpr const char* kSynthDescription =
    "Generates a deterministic installation of N US records (about 120 bytes\n"
    "a line), the UK, Italian and Canadian books and WP texts in proportion\n"
    "and a few thousand cross-references under ROOT, through the same build\n"
    "as talven-book build and wp.  Beside the books it writes\n"
    "ROOT/plain/US.TXT (the US records with the call as typed, in byte order,\n"
    "for look and grep) and ROOT/plain/LOOKUPS.TXT (the benchmark's lookups).\n"
    "The same N and S give the same bytes on every machine.\n";

constexpr const char* kSynthExit =
    "Exit status: 0 when the installation was written, 1 when a file could\n"
    "not be written, 2 on a usage error.\n";


}  // namespace

int run_import_uls(System& system, const Args& args) {
  BuildOptions options = command_build_options(system);
  std::optional<TextEncoding> text;
  std::string dump_dir;
  const Command command{
      "import-uls",
      {"SOURCE... ROOT [--block-size] [--allow-shrink] [--text-encoding]",
       "--write-synthetic-dump COUNT"},
      kImportDescription,
      {block_size_option(options.block_size),
       allow_shrink_option(options.allow_shrink, "licences"),
       book_text_option(text, default_text_encoding_text()),
       text_option("write-synthetic-dump", "DIR",
                   "writes a deterministic dump of COUNT active licences of distinct calls (1 "
                   "to " + std::to_string(kMaxSyntheticLicences) +
                       ", with inactive, expired, superseded and malformed lines and the quirks "
                       "of the real files; the largest names " +
                       std::to_string(kMaxLicences) +
                       " active licences with the earlier grants, the most an import takes) and "
                       "its counts member in the public layout to DIR, for measuring the import",
                   dump_dir)},
      "",
      kImportExit};
  int status;
  std::optional<Args> places = parse_command_line(command, args, status);
  if (!places) return status;
  if (!dump_dir.empty()) {
    return run_write_synthetic(system, command, "write-synthetic-dump DIR", dump_dir, *places,
                               kMaxSyntheticLicences, write_synthetic_uls_dump);
  }
  if (places->size() < 2) return usage_error(command, "needs a SOURCE and ROOT");
  const std::string root = places->back();
  places->pop_back();
  finish_stopped_writes(system, command.name, root);
  options.owner = installation_owner(system, root);
  UlsRequest request{*places, root, options};
  request.today = system.local_date();
  request.text_encoding = text.value_or(default_text_encoding());
  const Outcome outcome = import_uls(system, request);
  print_outcome(outcome, {.subcommand = command.name,
                          .table = command.name,
                          .closing = "the book was left as it is"});
  return outcome_status(outcome);
}

int run_synth(System& system, const Args& args) {
  int64_t records = kDefaultSynthRecords;
  uint64_t seed = kDefaultSynthSeed;
  bool quiet = false;
  const Command command{
      "synth",
      {"ROOT [--records] [--seed] [--quiet]"},
      kSynthDescription,
      {{"records", "N",
        "US records, 1 to " + std::to_string(kMaxSynthRecords) + "; " +
            std::to_string(kDefaultSynthRecords) + " by default",
        [&records](const std::string& value) {
          return number_option("records", value, 1, kMaxSynthRecords, records);
        }},
       {"seed", "S",
        "seed of the generator, 0 to 18446744073709551615; " +
            std::to_string(kDefaultSynthSeed) + " by default",
        [&seed](const std::string& value) {
          const std::optional<uint64_t> n = parse_unsigned(value);
          if (!n) return std::string("--seed takes a number from 0 to 18446744073709551615");
          seed = *n;
          return std::string();
        }},
       flag_option("quiet", "no summary on standard error", quiet)},
      "",
      kSynthExit};
  int status;
  const std::optional<std::string> only = parse_root_command(command, args, status);
  if (!only) return status;
  const std::string& root = *only;
  finish_stopped_writes(system, command.name, root);

  const double start = system.monotonic_seconds();
  SynthData data = synth_generate(system, records, seed);
  std::string error;
  if (!write_plain_files(system, root, data, error)) return failure(command.name, error);
  data.plain.clear();
  data.plain.shrink_to_fit();

  BuildOptions options = command_build_options(system);
  options.progress = options.progress && !quiet;
  options.owner = installation_owner(system, root);
  const Outcome books = build_books(system, root, data.books, options);
  if (!books.ok()) {
    print_outcome(books, {.subcommand = command.name});
    return kToolProblems;
  }
  const Outcome wp = build_wp(system, root, data.wp, options);
  if (!wp.ok()) {
    print_outcome(wp, {.subcommand = command.name});
    return kToolProblems;
  }
  if (!quiet) {
    std::fprintf(stderr,
                 "talven-book synth: %lld US records, %lld cross-references, %zu WP texts, "
                 "block size %lld, %lld index entries, %.1f s\n",
                 static_cast<long long>(records), static_cast<long long>(data.cross_references),
                 data.wp.size(), static_cast<long long>(books.block_size),
                 static_cast<long long>(books.entry_count), system.monotonic_seconds() - start);
  }
  return kToolOk;
}

}  // namespace talven::tools
