// The commands that build an installation from record files: build and
// wp.
#include <algorithm>
#include <array>
#include <cstdio>

#include "book/build.h"
#include "book/wp_build.h"
#include "cli/command.h"
#include "cli/report.h"
#include "format/call_key.h"

namespace talven::tools {

namespace {

constexpr const char* kBuildHelp =
    "Usage: talven-book build ROOT [--us FILE] [--uk FILE] [--italy FILE]\n"
    "                         [--canada FILE] [--block-size N]\n"
    "                         [--allow-duplicates] [--allow-shrink]\n"
    "\n"
    "Builds the books of the installation under ROOT from record files:\n"
    "ROOT/CALLBK/CALLBKC.DAT and its block index ROOT/CALLBK/CALLBKC.IDX from\n"
    "--us, and ROOT/DXBOOKS/UK.CBK, ITALY.CBK and CANADA.CBK from --uk,\n"
    "--italy and --canada.  A book whose file is not given is left as it is.\n"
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
    "switches is put back by the next talven-book command on ROOT.\n"
    "\n"
    "  --block-size N      bytes per block of the US book (1 to 99999999);\n"
    "                      by default the smallest power of two from 4096 up\n"
    "                      that keeps the index within 32767 entries\n"
    "  --allow-duplicates  keep records with equal keys; the first given is\n"
    "                      the one the program finds\n"
    "  --allow-shrink      replace a book even with fewer than 90 % of its\n"
    "                      records, for records that were really removed\n"
    "\n"
    "Exit status: 0 when the books were written, 1 when a record was refused\n"
    "or a file could not be read or written, 2 on a usage error.\n";

constexpr const char* kWpHelp =
    "Usage: talven-book wp ROOT --from FILE\n"
    "\n"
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
    "there are).  Nothing is written then.\n"
    "\n"
    "Exit status: 0 when the files were written, 1 when a line was refused or\n"
    "a file could not be read or written, 2 on a usage error.\n";

}  // namespace

int run_build(const Args& args) {
  if (wants_help(args)) return print_help(kBuildHelp);
  BuildRequest request;
  std::string& root = request.root;
  std::array<std::string, kBookKindCount>& files = request.record_files;
  BuildOptions& options = request.options;
  options = command_build_options();
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    static constexpr struct {
      const char* flag;
      BookKind kind;
    } kBookFlags[] = {{"--us", BookKind::BOOK_US},
                      {"--uk", BookKind::BOOK_UK},
                      {"--italy", BookKind::BOOK_ITALY},
                      {"--canada", BookKind::BOOK_CANADA}};
    bool taken = false;
    for (const auto& flag : kBookFlags) {
      if (arg == flag.flag) {
        const std::string* file = option_value("build", args, i);
        if (file == nullptr) return kToolUsage;
        files[book_index(flag.kind)] = *file;
        taken = true;
      }
    }
    if (taken) continue;
    if (arg == "--block-size") {
      if (!block_size_option("build", args, i, options.block_size)) return kToolUsage;
    } else if (arg == "--allow-duplicates") {
      options.allow_duplicates = true;
    } else if (arg == "--allow-shrink") {
      options.allow_shrink = true;
    } else if (!arg.empty() && arg[0] == '-') {
      return usage_error("build", "unknown option " + arg);
    } else if (root.empty()) {
      root = arg;
    } else {
      return usage_error("build", "more than one ROOT: " + arg);
    }
  }
  if (root.empty()) return usage_error("build", "no ROOT given");
  finish_stopped_writes("build", root);
  if (std::all_of(files.begin(), files.end(), [](const std::string& f) { return f.empty(); })) {
    return usage_error("build", "no record file given (--us, --uk, --italy, --canada)");
  }
  const Outcome outcome = build_from_record_files(request);
  print_outcome(outcome, {.subcommand = "build"});
  return outcome_status(outcome);
}

int run_wp(const Args& args) {
  if (wants_help(args)) return print_help(kWpHelp);
  std::string root, from;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--from") {
      const std::string* file = option_value("wp", args, i);
      if (file == nullptr) return kToolUsage;
      from = *file;
    } else if (!args[i].empty() && args[i][0] == '-') {
      return usage_error("wp", "unknown option " + args[i]);
    } else if (root.empty()) {
      root = args[i];
    } else {
      return usage_error("wp", "more than one ROOT: " + args[i]);
    }
  }
  if (root.empty()) return usage_error("wp", "no ROOT given");
  if (from.empty()) return usage_error("wp", "no --from FILE given");
  finish_stopped_writes("wp", root);
  const Outcome outcome = build_wp_from_file(WpRequest{root, from, command_build_options()});
  print_outcome(outcome, {.subcommand = "wp"});
  return outcome_status(outcome);
}

}  // namespace talven::tools
