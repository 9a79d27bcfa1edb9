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

BuildOptions command_build_options() {
  BuildOptions options;
  options.progress = progress_wanted();
  options.faults = fault_plan_from_environment();
  return options;
}

void print_written(const BuildResult& result) {
  for (const std::string& path : result.written) {
    std::printf("wrote %s\n", path.c_str());
  }
  if (result.block_size > 0) {
    std::printf("block size %lld, %lld index entries\n",
                static_cast<long long>(result.block_size),
                static_cast<long long>(result.entry_count));
  }
  for (const std::string& note : result.notes) std::printf("note: %s\n", note.c_str());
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
