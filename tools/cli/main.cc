// talven-book: builds, checks and ships the callbook installations that
// the talven program reads.
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/command.h"

namespace {

using talven::tools::Subcommand;

// One line per subcommand.
constexpr Subcommand kSubcommands[] = {
    {"build", "build the books and the US block index from record files",
     talven::tools::run_build},
    {"wp", "build the WP files from CALL,TEXT lines", talven::tools::run_wp},
    {"check", "check an installation against what the search relies on",
     talven::tools::run_check},
    {"import-uls", "build the US book from the public US licence dump",
     talven::tools::run_import_uls},
    {"update", "fetch the public licence data and import what is new", talven::tools::run_update},
    {"synth", "generate a large installation for benchmarks",
     talven::tools::run_synth},
};

void print_help(std::FILE* out) {
  std::fputs(
      "Usage: talven-book COMMAND ARGUMENTS...\n"
      "       talven-book COMMAND --help\n"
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
      "or (check) found problems, 2 on a usage error.\n",
      out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    print_help(stderr);
    return talven::tools::kToolUsage;
  }
  std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    print_help(stdout);
    return talven::tools::kToolOk;
  }
  for (const Subcommand& command : kSubcommands) {
    if (name == command.name) {
      return command.run(talven::tools::Args(argv + 2, argv + argc));
    }
  }
  std::fprintf(stderr, "talven-book: unknown command '%s'\n", argv[1]);
  print_help(stderr);
  return talven::tools::kToolUsage;
}
