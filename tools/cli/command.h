// The command line of talven-book: subcommands, one argument grammar for
// all of them, their help and exit statuses.
//
// Each subcommand is a function from its arguments (those after its name)
// to the exit status.  It describes itself in a Command: the forms of its
// usage lines, its options (each with the value it takes, its help and what
// it does with the value) and the paragraphs of its help; the usage lines,
// the option list of the help and the parsing all come from that one
// description.  The table that names the subcommands is in main.cc: a new
// subcommand is one line there.
//
// The grammar (getopt_long from the C library): options are long and
// given in full, anywhere among the operands; "--opt VALUE" and
// "--opt=VALUE" are the same; an option's value is taken as it is, even
// when it begins with '-'; "--" ends the options; -h or --help, where an
// option may stand, prints the help.
#ifndef TALVEN_TOOLS_CLI_COMMAND_H_
#define TALVEN_TOOLS_CLI_COMMAND_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "book/build.h"
#include "book/outcome.h"
#include "records/text_encoding.h"
#include "system/system.h"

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
  int (*run)(System& system, const Args& args);
};

int run_build(System& system, const Args& args);
int run_wp(System& system, const Args& args);
int run_check(System& system, const Args& args);
int run_init(System& system, const Args& args);
int run_import_uls(System& system, const Args& args);
int run_import_ised(System& system, const Args& args);
int run_update(System& system, const Args& args);
int run_schedule(System& system, const Args& args);
int run_settings(System& system, const Args& args);
int run_status(System& system, const Args& args);
int run_synth(System& system, const Args& args);

// One option of a command.
struct Option {
  const char* name;   // without the dashes: "block-size"
  const char* value;  // what its value stands for ("N"), or nullptr for a flag
  // Its lines in the help, as one paragraph (wrapped when shown).
  std::string help;
  // Takes the value ("" for a flag); returns "" or the usage error
  // ("--block-size takes a number from 1 to 99999999").
  std::function<std::string(const std::string& value)> take;
};

struct Command {
  const char* name;  // "build"
  // The usage lines, each the words after "talven-book NAME": operands as
  // they are ("ROOT", "SOURCE..."), options by "--name" alone or in
  // brackets ("[--us]"), which the usage line shows with their values.
  std::vector<const char*> forms;
  std::string description;  // paragraphs after the usage lines
  std::vector<Option> options;
  std::string after;        // paragraphs after the option list, or ""
  std::string exit_status;  // the last paragraph: "Exit status: ..."
};

// The usage lines of `command`: "Usage: talven-book NAME FORM" for its
// first form and "       talven-book NAME FORM" for the others, each
// wrapped at 76 columns under its first word.
std::string usage_lines(const Command& command);

// The whole help of `command`: its usage lines, the description, the
// options with their values and help, the paragraphs after them and the
// exit status, a blank line between each.
std::string help_text(const Command& command);

// Parses `args` for `command`: calls each option's `take` with its value,
// in the order given, and returns the operands in their order.  Returns
// nullopt when the run ends here, with `status` set: kToolOk after printing
// the help for -h or --help; kToolUsage after printing a usage error for
// an option not known (or not given in full), an option without its value,
// a flag given a value, or a value its `take` refuses.
std::optional<Args> parse_command_line(const Command& command, const Args& args, int& status);

// Prints "talven-book NAME: MESSAGE", the usage lines of `command` and a
// hint to stderr; returns kToolUsage.
int usage_error(const Command& command, const std::string& message);

// Prints "talven-book SUB: MESSAGE" to stderr; returns kToolProblems.
int failure(const char* subcommand, const std::string& message);

// True when standard error is a terminal, so progress may be shown there.
bool progress_wanted(System& system);

// Rolls back every write stopped among its switches whose plan is left in
// the installation `root` (commit/switch_plan.h) and says so on standard
// error, "talven-book SUB: ...", one line per write (and per plan left
// alone).  Every command that writes in an installation calls it before it
// does anything else.
void finish_stopped_writes(System& system, const char* subcommand, const std::string& root);

// The words of the command that puts back the writes stopped in `root`
// without writing anything else: "talven-book check ROOT --repair", ROOT
// quoted for the shell.
std::string repair_command(const std::string& root);

// Says on standard error, as finish_stopped_writes does, every write
// stopped among its switches in `root` and the command that puts it back,
// changing nothing: for the commands that only read (status, a dry run).
void report_stopped_writes(System& system, const char* subcommand, const std::string& root);

// Options for a build as every command starts them: progress when
// standard error is a terminal, and the test hooks of the environment.
BuildOptions command_build_options(System& system);

// The exit status of a command that wrote books: kToolOk when `outcome` is
// ok, kToolProblems otherwise.
int outcome_status(const Outcome& outcome);

// An option whose value goes into `into` as it is.
Option text_option(const char* name, const char* value, std::string help, std::string& into);

// A flag that sets `into`.
Option flag_option(const char* name, std::string help, bool& into);

// `parse_command_line` for a command whose one operand is ROOT: returns
// it, or nullopt with `status` set as that sets it, and after a usage error
// for no ROOT or more than one.
std::optional<std::string> parse_root_command(const Command& command, const Args& args,
                                              int& status);

// The --block-size option, into `block_size`.
Option block_size_option(int64_t& block_size);

// The --allow-shrink option, into `allow_shrink`; `what` names the records
// ("records", "licences").
Option allow_shrink_option(bool& allow_shrink, const char* what);

// The --text-encoding option, into `into` (left empty when it is not
// given): the encoding a book's text is written in (or, for check, judged
// by), one of kTextEncodingChoices.  Its help is `what` it is, the
// choices, `more` and then `fallback`, what the command takes when the
// option is not given.
Option text_encoding_option(std::optional<TextEncoding>& into, const std::string& what,
                            const std::string& more, const std::string& fallback);

// The --text-encoding option of the imports and update, into `into`: the
// encoding the book's text is written in; `fallback` as above.
Option book_text_option(std::optional<TextEncoding>& into, const std::string& fallback);

// What the imports take when --text-encoding is not given: "by default the
// system's, NAME here" (default_text_encoding).
std::string default_text_encoding_text();

// A number from `least` to `most` for an option: "" with `out` set, or the
// usage error "--NAME takes a number from LEAST to MOST".
std::string number_option(const char* name, const std::string& value, int64_t least,
                          int64_t most, int64_t& out);

// A generator of a synthetic source: writes `count` records to `path`,
// or returns false with `error` set.
using SyntheticWriter = bool (*)(System& system, const std::string& path, int64_t count,
                                 std::string* error);

// Runs "SUB --OPTION PATH COUNT" once parsed (`operands` the COUNT alone):
// `write(PATH, COUNT)` for a COUNT from 1 to `most`.  Returns the exit
// status.
int run_write_synthetic(System& system, const Command& command, const char* option,
                        const std::string& path, const Args& operands, int64_t most,
                        SyntheticWriter write);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_CLI_COMMAND_H_
