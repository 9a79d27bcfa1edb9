// talven-book: builds, checks and ships the callbook installations that
// the talven program reads.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "cli/command.h"
#include "system/program_names.h"
#include "system/real_system.h"

namespace {

using talven::tools::Subcommand;

// One line per subcommand.
constexpr Subcommand kSubcommands[] = {
    {"init", "lay out a new installation", talven::tools::run_init},
    {"build", "build the books and the US block index from record files",
     talven::tools::run_build},
    {"wp", "build the WP files from CALL,TEXT lines", talven::tools::run_wp},
    {"check", "check an installation against what the search relies on",
     talven::tools::run_check},
    {"import-uls", "build the US book from the public US licence dump",
     talven::tools::run_import_uls},
    {"import-ised", "build the Canada book from the public list", talven::tools::run_import_ised},
    {"update", "fetch the public licence data and import what is new", talven::tools::run_update},
    {"schedule", "update an installation every day by itself", talven::tools::run_schedule},
    {"settings", "show or change what the daily update takes, and when",
     talven::tools::run_settings},
    {"status", "show what update put in place and how its last run ended",
     talven::tools::run_status},
    {"synth", "generate a large installation for benchmarks",
     talven::tools::run_synth},
};

void print_help(std::FILE* out) {
  std::fputs(
      "Usage: talven-book COMMAND ARGUMENTS...\n"
      "       talven-book COMMAND --help\n"
      "       talven-book --version\n"
      "\n"
      "Builds and checks the callbook installations that talven reads.\n"
      "\n"
      "Commands:\n",
      out);
  for (const Subcommand& command : kSubcommands) {
    std::fprintf(out, "  %-12s %s\n", command.name, command.summary);
  }
  std::fputs(
      "\n"
      "Exit status: 0 on success, 1 when a command refused its input, failed\n"
      "or (check) found problems, 2 on a usage error; update tells a refusal\n"
      "(3: an input looks wrong, a person must decide) from a failure (1: the\n"
      "next run may succeed); status gives 0 only when the last update\n"
      "succeeded.  Whatever a command did, it exits with 1 when what it\n"
      "printed could not be written to standard output (a full disk).\n",
      out);
}

// Runs the command line (its arguments after the tool's name) and returns
// its exit status.
int run_tool(talven::tools::System& system, const talven::tools::Args& args) {
  if (args.empty()) {
    print_help(stderr);
    return talven::tools::kToolUsage;
  }
  const std::string& name = args[0];
  if (name == "--help" || name == "-h" || name == "help") {
    print_help(stdout);
    return talven::tools::kToolOk;
  }
  if (name == "--version") {
    std::printf("talven-book %s\n", TALVEN_VERSION);
    return talven::tools::kToolOk;
  }
  for (const Subcommand& command : kSubcommands) {
    if (name != command.name) continue;
    // Running out of memory, or a temporary file that cannot be written or
    // read back, ends the command like any other failure: the pending
    // files are removed as the stack unwinds, and nothing is switched in.
    try {
      return command.run(system, talven::tools::Args(args.begin() + 1, args.end()));
    } catch (const std::bad_alloc&) {
      std::fprintf(stderr, "talven-book %s: out of memory; nothing was written\n",
                   command.name);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "talven-book %s: %s; nothing was written\n", command.name,
                   e.what());
    }
    return talven::tools::kToolProblems;
  }
  std::fprintf(stderr, "talven-book: unknown command '%s'\n", name.c_str());
  print_help(stderr);
  return talven::tools::kToolUsage;
}

// The status of a run that ended in `status`: what a command printed is a
// report someone reads or a script parses, so when a write of it failed (a
// full disk, a device that takes nothing), now at the last flush or
// earlier, the run fails, whatever the command did, and the caller does
// not take a cut report for a whole one.
int checked_status(int status) {
  const bool flushed = std::fflush(stdout) == 0;
  const int why = errno;
  if (!flushed || std::ferror(stdout)) {
    std::string message = "talven-book: cannot write the standard output";
    if (!flushed) message += std::string(": ") + std::strerror(why);
    std::fprintf(stderr, "%s\n", message.c_str());
    return talven::tools::kToolProblems;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  // Into a file or a pipe the report goes out in pieces of 64 KiB, so that
  // a help or a short report meets a write that fails at the last flush,
  // which can tell why; a terminal keeps its lines as they come.  The
  // buffer lives in this frame, which `exit` does not leave until the
  // streams are flushed and the process ends.
  // The system, for everything the tool asks of it, is made here once and
  // passed down.
  char output_buffer[std::size_t{1} << 16];
  talven::tools::RealSystem system;
  if (!system.is_terminal(1)) {
    std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
  }
  // The arguments as the tool keeps names (on Windows read in UTF-16 and
  // made UTF-8, so that any name Windows has is taken as it is).
  std::exit(checked_status(run_tool(system, talven::tools::command_line(argc, argv))));
}
