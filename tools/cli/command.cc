#include "cli/command.h"

#include <unistd.h>

#include <cstdio>

namespace talven::tools {

bool wants_help(const Args& args) {
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") return true;
  }
  return false;
}

int print_help(const char* text) {
  std::fputs(text, stdout);
  return kToolOk;
}

bool progress_wanted() { return isatty(STDERR_FILENO) == 1; }

int usage_error(const char* subcommand, const std::string& message) {
  std::fprintf(stderr, "talven-book %s: %s\nTry 'talven-book %s --help'.\n",
               subcommand, message.c_str(), subcommand);
  return kToolUsage;
}

int failure(const char* subcommand, const std::string& message) {
  std::fprintf(stderr, "talven-book %s: %s\n", subcommand, message.c_str());
  return kToolProblems;
}

int report_problems(const std::vector<std::string>& problems) {
  for (const std::string& problem : problems) {
    std::fprintf(stderr, "%s\n", problem.c_str());
  }
  return problems.empty() ? kToolOk : kToolProblems;
}

const std::string* option_value(const char* subcommand, const Args& args,
                                size_t& i) {
  if (i + 1 >= args.size()) {
    usage_error(subcommand, args[i] + " needs a value");
    return nullptr;
  }
  return &args[++i];
}

}  // namespace talven::tools
