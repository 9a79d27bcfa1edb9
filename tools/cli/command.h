// The command line of talven-book: subcommands, their arguments, help and
// exit statuses.
//
// Each subcommand is a function from its arguments (those after its name)
// to the exit status, and prints its own help for "--help" or "-h".  The
// table that names them is in main.cc: a new subcommand is one line there.
#ifndef TALVEN_TOOLS_CLI_COMMAND_H_
#define TALVEN_TOOLS_CLI_COMMAND_H_

#include <cstdint>
#include <string>
#include <vector>

#include "book/build.h"
#include "book/outcome.h"

namespace talven::tools {

// Exit statuses of the tool.
constexpr int kToolOk = 0;        // done, or the check found nothing
constexpr int kToolProblems = 1;  // refused, failed, or problems found; for
                                  // update: failed, the next run may succeed
constexpr int kToolUsage = 2;     // the command line was not understood
constexpr int kToolRefused = 3;   // update: an input looks wrong, and a person
                                  // must decide

using Args = std::vector<std::string>;

struct Subcommand {
  const char* name;
  const char* summary;  // one line for the tool's --help
  int (*run)(const Args& args);
};

// talven-book build ROOT [--us FILE] [--uk FILE] [--italy FILE]
//   [--canada FILE] [--block-size N] [--allow-duplicates] [--allow-shrink]
int run_build(const Args& args);
// talven-book wp ROOT --from FILE
int run_wp(const Args& args);
// talven-book check ROOT | check --config FILE
int run_check(const Args& args);
// talven-book init ROOT --call CALL [--text-c TEXT] [--text-v TEXT] [--messages FILE]
int run_init(const Args& args);
// talven-book import-uls SOURCE... ROOT [--block-size N] [--allow-shrink]
// talven-book import-uls --write-synthetic-dump DIR COUNT
int run_import_uls(const Args& args);
// talven-book import-ised SOURCE ROOT [--allow-shrink]
// talven-book import-ised --write-synthetic-list FILE COUNT
int run_import_ised(const Args& args);
// talven-book update ROOT [--source URL] [--canada] [--dry-run] [--timeout S]
int run_update(const Args& args);
// talven-book synth ROOT [--records N] [--seed S] [--quiet]
int run_synth(const Args& args);

// True when `args` asks for help ("--help" or "-h" anywhere).
bool wants_help(const Args& args);
// Prints `text` (a command's help) to standard output; returns kToolOk.
int print_help(const char* text);
// True when standard error is a terminal, so progress may be shown there.
bool progress_wanted();
// Prints "talven-book SUB: MESSAGE" and a hint to stderr; returns kToolUsage.
int usage_error(const char* subcommand, const std::string& message);
// Prints "talven-book SUB: MESSAGE" to stderr; returns kToolProblems.
int failure(const char* subcommand, const std::string& message);

// Rolls back every write stopped among its switches whose plan is left in
// the installation `root` (commit/switch_plan.h) and says so on standard
// error, "talven-book SUB: ...", one line per write.  Every command that
// reads or writes an installation calls it before it does anything else.
void finish_stopped_writes(const char* subcommand, const std::string& root);

// Options for a build as every command starts them: progress when
// standard error is a terminal, and the test hooks of the environment.
BuildOptions command_build_options();

// The exit status of a command that wrote books: kToolOk when `outcome` is
// ok, kToolProblems otherwise.
int outcome_status(const Outcome& outcome);

// The value after option `args[i]`, moving `i` onto it; nullptr (after
// printing a usage error for `subcommand`) when the option is the last
// argument.
const std::string* option_value(const char* subcommand, const Args& args,
                                size_t& i);

// The value of --block-size (args[i]) into `block_size`, moving `i` onto
// it.  Returns false after printing a usage error for `subcommand` when
// the value is missing or not a number from 1 to 99999999.
bool block_size_option(const char* subcommand, const Args& args, size_t& i,
                       int64_t& block_size);

// A generator of a synthetic source: writes `count` records to `path`,
// or returns false with `error` set.
using SyntheticWriter = bool (*)(const std::string& path, int64_t count, std::string* error);

// Runs "SUB --write-synthetic-... PATH COUNT" (`args` from the option on):
// `write(PATH, COUNT)` for a COUNT from 1 to `most`.  `what` names PATH in
// the usage error ("DIR", "FILE").  Returns the exit status.
int run_write_synthetic(const char* subcommand, const Args& args, const char* what,
                        int64_t most, SyntheticWriter write);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_CLI_COMMAND_H_
