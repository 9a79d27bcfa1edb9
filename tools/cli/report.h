// How a command shows what a write of books ended in (book/outcome.h).
//
// On standard error: the table of counts ("talven-book TITLE:" and its
// rows), the lines skipped, every refusal with the way past it in the
// command's own words, every failure, and a closing line.  On standard
// output, when the write is ok: "wrote PATH" for each file switched in, the
// block size of a US index written, and the notes of the switch.
#ifndef TALVEN_TOOLS_CLI_REPORT_H_
#define TALVEN_TOOLS_CLI_REPORT_H_

#include <string>

#include "book/outcome.h"
#include "setup/shell_word.h"

namespace talven::tools {

struct ReportStyle {
  // The command, for "talven-book SUB: ..." lines.
  const char* subcommand = "";
  // The title of the table of counts ("import-uls"), when there is one.
  const char* table = "";
  // Printed as "talven-book SUB: CLOSING" after refusals or failures, when
  // not empty ("the book was left as it is"); after a failure that left a
  // new file in place, a line that says so instead.
  const char* closing = "";
  // Not empty: the refusals come from an update, and their ways past are
  // this command line (as a shell takes it, "talven-book update ROOT
  // --source URL") with the option that lets them through.  Empty: the
  // command's own options.
  const char* update_command = "";
};

// The way past a refusal that `override` lets through, as the text that
// follows its message: " (--allow-shrink replaces the book all the same,
// for records that were really removed)" for the command's own option, or
// "; UPDATE-COMMAND --allow-shrink replaces ..." for an update.
// "" when nothing lets it through (or update has no option for it).
std::string way_past(Override override, const std::string& update_command);

// Prints `outcome` as above, the remarks after the counts: a refusal of
// the installation or a source (kRoot, kSource) as "talven-book SUB:
// MESSAGE", every other refusal and failure as its message alone
// ("ORIGIN: message").
void print_outcome(const Outcome& outcome, const ReportStyle& style);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_CLI_REPORT_H_
