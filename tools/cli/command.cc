#include "cli/command.h"

#include <cstdio>
#include <optional>

#include "base/decimal.h"
#include "commit/switch_plan.h"
#include "format/block_index.h"
#include "io/progress.h"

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

bool progress_wanted() { return stderr_is_terminal(); }

int usage_error(const char* subcommand, const std::string& message) {
  std::fprintf(stderr, "talven-book %s: %s\nTry 'talven-book %s --help'.\n",
               subcommand, message.c_str(), subcommand);
  return kToolUsage;
}

int failure(const char* subcommand, const std::string& message) {
  std::fprintf(stderr, "talven-book %s: %s\n", subcommand, message.c_str());
  return kToolProblems;
}

void finish_stopped_writes(const char* subcommand, const std::string& root) {
  for (const std::string& message : roll_back_stopped_writes(root)) {
    std::fprintf(stderr, "talven-book %s: %s\n", subcommand, message.c_str());
  }
}

BuildOptions command_build_options() {
  BuildOptions options;
  options.progress = progress_wanted();
  options.faults = fault_plan_from_environment();
  return options;
}

int outcome_status(const Outcome& outcome) {
  return outcome.ok() ? kToolOk : kToolProblems;
}

const std::string* option_value(const char* subcommand, const Args& args,
                                size_t& i) {
  if (i + 1 >= args.size()) {
    usage_error(subcommand, args[i] + " needs a value");
    return nullptr;
  }
  return &args[++i];
}

bool block_size_option(const char* subcommand, const Args& args, size_t& i,
                       int64_t& block_size) {
  const std::string* value = option_value(subcommand, args, i);
  if (value == nullptr) return false;
  const std::optional<int64_t> n = parse_in_range(*value, 1, kMaxWrittenBlockSize);
  if (!n) {
    usage_error(subcommand, "--block-size takes a number from 1 to 99999999");
    return false;
  }
  block_size = *n;
  return true;
}

int run_write_synthetic(const char* subcommand, const Args& args, const char* what,
                        int64_t most, SyntheticWriter write) {
  const std::optional<int64_t> count =
      args.size() == 3 ? parse_in_range(args[2], 1, most) : std::nullopt;
  if (!count) {
    return usage_error(subcommand, args[0] + " takes " + what + " and a COUNT from 1 to " +
                                       std::to_string(most));
  }
  std::string error;
  if (!write(args[1], *count, &error)) return failure(subcommand, error);
  return kToolOk;
}

}  // namespace talven::tools
