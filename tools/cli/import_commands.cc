// The commands that build installations from generated or published data:
// synth and import-uls.
#include <chrono>
#include <cstdio>
#include <optional>

#include "base/decimal.h"
#include "book/build.h"
#include "book/wp_build.h"
#include "cli/command.h"
#include "cli/report.h"
#include "format/call_key.h"
#include "synth/synth.h"
#include "synth/synthetic_dump.h"
#include "uls/import_uls.h"

namespace talven::tools {

namespace {

constexpr const char* kImportHelp =
    "Usage: talven-book import-uls SOURCE... ROOT [--block-size N] [--allow-shrink]\n"
    "       talven-book import-uls --write-synthetic-dump DIR COUNT\n"
    "\n"
    "Builds the US callbook ROOT/CALLBK/CALLBKC.DAT and its block index\n"
    "ROOT/CALLBK/CALLBKC.IDX from the public US amateur licence dump.  Each\n"
    "SOURCE is a downloaded zip (l_amat.zip, l_am_mon.zip, ...) or a directory\n"
    "of its unpacked files; the first is the weekly full dump, every later\n"
    "one a daily file, applied in the order given: all lines of a licence's\n"
    "system identifier in a later source replace its lines from the earlier\n"
    "ones (a licence cancelled in a daily file leaves the book; a new call\n"
    "moves the record, and the old call becomes a cross-reference).  The\n"
    "pipe-separated files HD.dat, AM.dat and EN.dat are joined on their\n"
    "unique system identifier (field 2); names are matched without regard to\n"
    "case (two that differ only in case are refused), lines may end with CR\n"
    "LF, fields past the ones read are ignored, and a record broken over two\n"
    "lines by a line break in a value is joined again.  The other books and\n"
    "the WP files are left as they are.\n"
    "\n"
    "Each active licence (HD status A) becomes one record; of several active\n"
    "licences for one call the latest grant is taken.  Record fields: 0 the\n"
    "call, 1 last name (or entity name, for clubs), 2 suffix, 3 first name,\n"
    "4 middle initial, 5 empty, 6 grant and 7 expiry date as YYDDD, 8 street,\n"
    "9 city, 10 state, 11 ZIP (nine digits as 12345-6789), 12 operator class,\n"
    "13 previous call, 14 previous class.  Classes: E EXTRA, A ADV, G GEN,\n"
    "T TECH, P TECH+, N NOVICE.  A comma inside a value becomes a space,\n"
    "values are trimmed, and long fields are cut so that every line stays\n"
    "under 256 characters.  A previous call that no record holds becomes a\n"
    "cross-reference to the station's current call.\n"
    "\n"
    "Counts of licences read, records and cross-references written, and\n"
    "lines skipped by reason (inactive, call not in the US form, superseded,\n"
    "malformed with FILE:LINE and the call) go to standard error, with\n"
    "progress when it is a terminal.  The import is refused, and the book\n"
    "left as it is, when a file of the full dump has no well-formed line,\n"
    "when more than 1 % of a file's lines (and more than 10) are malformed,\n"
    "when more than 1 % of the active licences (and more than 10) have no\n"
    "EN line, when the new book would hold fewer than 90 % of the records\n"
    "of the book it replaces, or when the dump names more than 3000000\n"
    "active licences (or its daily files more system identifiers), so that\n"
    "the import stays within 512 MiB of memory.  The book and its index are\n"
    "switched in together, as talven-book build does.\n"
    "\n"
    "  --block-size N   bytes per block of the US book (1 to 99999999); by\n"
    "                   default the smallest power of two from 4096 up that\n"
    "                   keeps the index within 32767 entries\n"
    "  --allow-shrink   replace the book even with fewer than 90 % of its\n"
    "                   records, for licences that were really removed\n"
    "  --write-synthetic-dump DIR COUNT\n"
    "                   writes a deterministic dump of COUNT active licences\n"
    "                   (with inactive, superseded and malformed lines) in the\n"
    "                   public layout to DIR, for measuring the import\n"
    "\n"
    "Exit status: 0 when the book was written, 1 when a source is missing or\n"
    "cannot be read, the import was refused or the book cannot be written,\n"
    "2 on a usage error.\n";

constexpr const char* kSynthHelp =
    "Usage: talven-book synth ROOT [--records N] [--seed S] [--quiet]\n"
    "\n"
    "Generates a deterministic installation of N US records (default 10000;\n"
    "about 120 bytes a line), the UK, Italian and Canadian books and WP texts\n"
    "in proportion and a few thousand cross-references under ROOT, through\n"
    "the same build as talven-book build and wp.  Beside the books it writes\n"
    "ROOT/plain/US.TXT (the US records with the call as typed, in byte order,\n"
    "for look and grep) and ROOT/plain/LOOKUPS.TXT (the benchmark's lookups).\n"
    "The same N and S (default 1) give the same bytes on every machine.\n"
    "\n"
    "  --records N   US records, 1 to 14000000\n"
    "  --seed S      seed of the generator, 0 to 18446744073709551615\n"
    "  --quiet       no summary on standard error\n"
    "\n"
    "Exit status: 0 when the installation was written, 1 when a file could\n"
    "not be written, 2 on a usage error.\n";

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int run_import_uls(const Args& args) {
  if (wants_help(args)) return print_help(kImportHelp);
  const char* kName = "import-uls";
  if (!args.empty() && args[0] == "--write-synthetic-dump") {
    return run_write_synthetic(kName, args, "DIR", 10000000, write_synthetic_uls_dump);
  }
  std::vector<std::string> places;
  BuildOptions options = command_build_options();
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--block-size") {
      if (!block_size_option(kName, args, i, options.block_size)) return kToolUsage;
    } else if (args[i] == "--allow-shrink") {
      options.allow_shrink = true;
    } else if (!args[i].empty() && args[i][0] == '-') {
      return usage_error(kName, "unknown option " + args[i]);
    } else {
      places.push_back(args[i]);
    }
  }
  if (places.size() < 2) return usage_error(kName, "needs a SOURCE and ROOT");
  const std::string root = places.back();
  places.pop_back();
  finish_stopped_writes(kName, root);
  const Outcome outcome = import_uls(UlsRequest{places, root, options});
  print_outcome(outcome,
                {.subcommand = kName, .table = kName, .closing = "the book was left as it is"});
  return outcome_status(outcome);
}

int run_synth(const Args& args) {
  if (wants_help(args)) return print_help(kSynthHelp);
  const char* kName = "synth";
  std::string root;
  int64_t records = 10000;
  uint64_t seed = 1;
  bool quiet = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--records") {
      const std::string* value = option_value(kName, args, i);
      if (value == nullptr) return kToolUsage;
      const std::optional<int64_t> n = parse_in_range(*value, 1, 14000000);
      if (!n) return usage_error(kName, "--records must be 1 to 14000000");
      records = *n;
    } else if (arg == "--seed") {
      const std::string* value = option_value(kName, args, i);
      if (value == nullptr) return kToolUsage;
      const std::optional<uint64_t> n = parse_unsigned(*value);
      if (!n) return usage_error(kName, "--seed must be a number from 0 to 2^64 - 1");
      seed = *n;
    } else if (arg == "--quiet") {
      quiet = true;
    } else if (root.empty() && !arg.starts_with("-")) {
      root = arg;
    } else {
      return usage_error(kName, "unexpected argument " + arg);
    }
  }
  if (root.empty()) return usage_error(kName, "no ROOT given");
  finish_stopped_writes(kName, root);

  const auto start = std::chrono::steady_clock::now();
  SynthData data = synth_generate(records, seed);
  std::string error;
  if (!write_plain_files(root, data, error)) return failure(kName, error);
  data.plain.clear();
  data.plain.shrink_to_fit();

  BuildOptions options = command_build_options();
  options.progress = options.progress && !quiet;
  const Outcome books = build_books(root, data.books, options);
  if (!books.ok()) {
    print_outcome(books, {.subcommand = kName});
    return kToolProblems;
  }
  const Outcome wp = build_wp(root, data.wp, options);
  if (!wp.ok()) {
    print_outcome(wp, {.subcommand = kName});
    return kToolProblems;
  }
  if (!quiet) {
    std::fprintf(stderr,
                 "talven-book synth: %lld US records, %lld cross-references, %zu WP texts, "
                 "block size %lld, %lld index entries, %.1f s\n",
                 static_cast<long long>(records), static_cast<long long>(data.cross_references),
                 data.wp.size(), static_cast<long long>(books.block_size),
                 static_cast<long long>(books.entry_count), seconds_since(start));
  }
  return kToolOk;
}

}  // namespace talven::tools
