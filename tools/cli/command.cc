#include "cli/command.h"

#include <getopt.h>

#include <cstdio>
#include <optional>

#include "base/decimal.h"
#include "base/text.h"
#include "commit/switch_plan.h"
#include "format/block_index.h"
#include "io/progress.h"
#include "setup/shell_word.h"

namespace talven::tools {

namespace {

// The width the help is wrapped to.
constexpr size_t kHelpWidth = 76;
// Option labels ("--block-size N") longer than this stand on a line of
// their own, their help below them.
constexpr size_t kLongLabel = 22;

const Option* find_option(const Command& command, const std::string& name) {
  for (const Option& option : command.options) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

// "--name VALUE", or "--name" for a flag.
std::string label_of(const Option& option) {
  std::string label = std::string("--") + option.name;
  if (option.value != nullptr) label += std::string(" ") + option.value;
  return label;
}

// A word of a usage form as the usage line shows it: an option named by
// "--name" (in brackets or not) with its value.
std::string usage_word(const Command& command, const std::string& word) {
  const bool bracketed = word.size() > 2 && word.front() == '[' && word.back() == ']';
  const std::string bare = bracketed ? word.substr(1, word.size() - 2) : word;
  if (!bare.starts_with("--")) return word;
  const Option* option = find_option(command, bare.substr(2));
  if (option == nullptr) return word;
  return bracketed ? "[" + label_of(*option) + "]" : label_of(*option);
}

std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> words;
  size_t at = 0;
  // Each pass takes one word and the spaces before it.
  while (at < text.size()) {
    const size_t start = text.find_first_not_of(' ', at);
    if (start == std::string::npos) break;
    const size_t end = std::min(text.find(' ', start), text.size());
    const std::string word = text.substr(start, end - start);
    // "90 %" stays on one line.
    if (word == "%" && !words.empty()) {
      words.back() += " " + word;
    } else {
      words.push_back(word);
    }
    at = end;
  }
  return words;
}

// `words` after `lead`, wrapped at kHelpWidth: every line after the first
// begins with `indent` spaces.
std::string wrapped(const std::string& lead, const std::vector<std::string>& words,
                    size_t indent) {
  std::string text = lead;
  size_t column = lead.size();
  bool first = true;
  for (const std::string& word : words) {
    if (!first && column + 1 + word.size() > kHelpWidth) {
      text += "\n" + std::string(indent, ' ');
      column = indent;
      first = true;
    }
    if (!first) {
      text += ' ';
      ++column;
    }
    text += word;
    column += word.size();
    first = false;
  }
  return text + "\n";
}

// The name of the option a command line gave, without the dashes and what
// follows '=': "dry" for "--dry=x".
std::string given_name(const char* element) {
  std::string name = element;
  if (name.starts_with("--")) name.erase(0, 2);
  return name.substr(0, name.find('='));
}

}  // namespace

std::string usage_lines(const Command& command) {
  std::string lines;
  for (size_t i = 0; i < command.forms.size(); ++i) {
    const std::string lead =
        std::string(i == 0 ? "Usage: " : "       ") + "talven-book " + command.name + " ";
    std::vector<std::string> words;
    for (const std::string& word : words_of(command.forms[i])) {
      words.push_back(usage_word(command, word));
    }
    lines += wrapped(lead, words, lead.size());
  }
  return lines;
}

std::string help_text(const Command& command) {
  std::string text = usage_lines(command) + "\n" + command.description;
  if (!command.options.empty()) {
    size_t column = 0;
    for (const Option& option : command.options) {
      const size_t length = label_of(option).size();
      if (length <= kLongLabel) column = std::max(column, length);
    }
    column += 4;  // two spaces before the label, two after it
    text += "\n";
    for (const Option& option : command.options) {
      const std::string label = "  " + label_of(option);
      std::string lead = label;
      if (label.size() + 2 <= column) {
        lead += std::string(column - label.size(), ' ');
      } else {
        text += label + "\n";
        lead = std::string(column, ' ');
      }
      text += wrapped(lead, words_of(option.help), column);
    }
  }
  if (!command.after.empty()) text += "\n" + command.after;
  return text + "\n" + command.exit_status;
}

std::optional<Args> parse_command_line(const Command& command, const Args& args, int& status) {
  // Every option is known by its place in the table, from kFirst on.
  constexpr int kFirst = 256;
  std::vector<::option> longs;
  for (size_t i = 0; i < command.options.size(); ++i) {
    longs.push_back({command.options[i].name,
                     command.options[i].value != nullptr ? required_argument : no_argument,
                     nullptr, kFirst + static_cast<int>(i)});
  }
  longs.push_back({"help", no_argument, nullptr, 'h'});
  longs.push_back({nullptr, 0, nullptr, 0});
  std::vector<std::string> words = {std::string("talven-book ") + command.name};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  status = kToolUsage;
  optind = 0;  // a parse of its own, whatever ran before
  opterr = 0;  // the errors are said here
  Args operands;
  int found;
  // The place in `longs` of a long option matched, -1 for anything else.
  int matched = -1;
  // Each pass takes one operand, or one option and its value, or ends the
  // loop.  The leading '-' hands the operands over in their place among the
  // options, so their order holds whatever POSIXLY_CORRECT says; ':' tells
  // a missing value from an unknown option.
  while ((found = getopt_long(argc, argv.data(), "-:h", longs.data(), &matched)) != -1) {
    const bool long_help = found == 'h' && matched >= 0;
    matched = -1;
    if (found == 1) {
      operands.push_back(optarg);
      continue;
    }
    // getopt_long takes "--hel" for --help; options are given in full.
    if (long_help && given_name(argv[optind - 1]) != "help") {
      usage_error(command,
                  "unknown option --" + given_name(argv[optind - 1]) + " (did you mean --help?)");
      return std::nullopt;
    }
    if (found == 'h') {
      std::fputs(help_text(command).c_str(), stdout);
      status = kToolOk;
      return std::nullopt;
    }
    if (found == '?' || found == ':') {
      // optopt names a known option given wrong, 0 for an unknown one.
      const Option* known =
          optopt >= kFirst ? &command.options[static_cast<size_t>(optopt - kFirst)] : nullptr;
      if (optopt == 'h') {
        // A value given to --help ("--help=x"); -h alone is never wrong.
        usage_error(command, "--help takes no value");
      } else if (known == nullptr) {
        const std::string given =
            optopt > 0 ? std::string("-") + static_cast<char>(optopt) : argv[optind - 1];
        usage_error(command, "unknown option " + given.substr(0, given.find('=')));
      } else if (found == ':' && known->value != nullptr) {
        // (A C library of BSD's line, MinGW-w64's, says ':' for a value
        // given to an option that takes none too.)
        usage_error(command, std::string("--") + known->name + " needs a value");
      } else {
        usage_error(command, std::string("--") + known->name + " takes no value");
      }
      return std::nullopt;
    }
    const Option& option = command.options[static_cast<size_t>(found - kFirst)];
    // The element that named it: the one before the value, unless the
    // value came after '=' in the same element.
    const bool apart = option.value != nullptr && optarg == argv[optind - 1];
    const std::string given = given_name(argv[optind - (apart ? 2 : 1)]);
    if (given != option.name) {
      usage_error(command, "unknown option --" + given + " (did you mean --" +
                               option.name + "?)");
      return std::nullopt;
    }
    const std::string error = option.take(optarg != nullptr ? optarg : "");
    if (!error.empty()) {
      usage_error(command, error);
      return std::nullopt;
    }
  }
  status = kToolOk;
  // What follows "--".
  operands.insert(operands.end(), argv.begin() + optind, argv.begin() + argc);
  return operands;
}

int usage_error(const Command& command, const std::string& message) {
  std::fprintf(stderr, "talven-book %s: %s\n%sTry 'talven-book %s --help'.\n", command.name,
               message.c_str(), usage_lines(command).c_str(), command.name);
  return kToolUsage;
}

int failure(const char* subcommand, const std::string& message) {
  std::fprintf(stderr, "talven-book %s: %s\n", subcommand, message.c_str());
  return kToolProblems;
}

bool progress_wanted(System& system) { return system.is_terminal(2); }

namespace {

void say_stopped_writes(System& system, const char* subcommand, const std::string& root,
                        StoppedWrites what) {
  for (const StoppedWrite& found : stopped_writes(system, root, what, repair_command(root))) {
    const std::string line =
        found.kind == StoppedWrite::Kind::kStopped ? found.plan + ": " + found.message
                                                   : found.message;
    std::fprintf(stderr, "talven-book %s: %s\n", subcommand, line.c_str());
  }
}

}  // namespace

void finish_stopped_writes(System& system, const char* subcommand, const std::string& root) {
  say_stopped_writes(system, subcommand, root, StoppedWrites::kRollBack);
}

std::string repair_command(const std::string& root) {
  return "talven-book check " + shell_word(root) + " --repair";
}

void report_stopped_writes(System& system, const char* subcommand, const std::string& root) {
  say_stopped_writes(system, subcommand, root, StoppedWrites::kReport);
}

BuildOptions command_build_options(System& system) {
  BuildOptions options;
  options.progress = progress_wanted(system);
  options.faults = fault_plan_from_environment();
  return options;
}

int outcome_status(const Outcome& outcome) {
  return outcome.ok() ? kToolOk : kToolProblems;
}

std::string number_option(const char* name, const std::string& value, int64_t least,
                          int64_t most, int64_t& out) {
  const std::optional<int64_t> n = parse_in_range(value, least, most);
  if (!n) {
    return std::string("--") + name + " takes a number from " + std::to_string(least) +
           " to " + std::to_string(most);
  }
  out = *n;
  return "";
}

Option text_option(const char* name, const char* value, std::string help, std::string& into) {
  return {name, value, std::move(help), [&into](const std::string& given) {
            into = given;
            return std::string();
          }};
}

Option flag_option(const char* name, std::string help, bool& into) {
  return {name, nullptr, std::move(help), [&into](const std::string&) {
            into = true;
            return std::string();
          }};
}

std::optional<std::string> parse_root_command(const Command& command, const Args& args,
                                              int& status) {
  const std::optional<Args> operands = parse_command_line(command, args, status);
  if (!operands) return std::nullopt;
  status = kToolUsage;
  if (operands->empty()) {
    usage_error(command, "no ROOT given");
    return std::nullopt;
  }
  if (operands->size() > 1) {
    usage_error(command, "more than one ROOT: " + (*operands)[1]);
    return std::nullopt;
  }
  status = kToolOk;
  return (*operands)[0];
}

Option block_size_option(int64_t& block_size) {
  return {"block-size", "N",
          "bytes per block of the US book (1 to " + std::to_string(kMaxWrittenBlockSize) +
              "); by default the smallest power of two from 4096 up that keeps the index "
              "within 32767 entries",
          [&block_size](const std::string& value) {
            return number_option("block-size", value, 1, kMaxWrittenBlockSize, block_size);
          }};
}

Option allow_shrink_option(bool& allow_shrink, const char* what) {
  return flag_option("allow-shrink",
                     std::string("replace the book even with fewer than 90 % of its records, "
                                 "for ") +
                         what + " that were really removed",
                     allow_shrink);
}

Option text_encoding_option(std::optional<TextEncoding>& into, const std::string& what,
                            const std::string& more, const std::string& fallback) {
  return {"text-encoding", "NAME",
          what + ": " + kTextEncodingChoices + more + "; " + fallback,
          [&into](const std::string& value) {
            const std::optional<TextEncoding> encoding = parse_text_encoding(value);
            if (!encoding) {
              return "--text-encoding takes " + std::string(kTextEncodingChoices) + ", not " +
                     in_quotes(value);
            }
            into = encoding;
            return std::string();
          }};
}

Option book_text_option(std::optional<TextEncoding>& into, const std::string& fallback) {
  return text_encoding_option(
      into, "the encoding the book's text is written in",
      ", for a host program that shows another than UTF-8 (the ANSI code page on Windows, "
      "cp437 or cp850 in a DOS window); a character it lacks becomes its closest ASCII "
      "letters (é e, ß ss, Ł L, Æ AE), else ?, and is counted",
      fallback);
}

std::string default_text_encoding_text() {
  return std::string("by default the system's, ") + text_encoding_name(default_text_encoding()) +
         " here";
}

int run_write_synthetic(System& system, const Command& command, const char* option,
                        const std::string& path,
                        const Args& operands, int64_t most, SyntheticWriter write) {
  const std::optional<int64_t> count =
      operands.size() == 1 ? parse_in_range(operands[0], 1, most) : std::nullopt;
  if (!count) {
    return usage_error(command, std::string("--") + option + " takes a COUNT from 1 to " +
                                    std::to_string(most) + " after its value, and nothing else");
  }
  std::string error;
  if (!write(system, path, *count, &error)) return failure(command.name, error);
  return kToolOk;
}

}  // namespace talven::tools
