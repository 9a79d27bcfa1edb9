// The commands that lay an installation out and check it: init and check.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>

#include "base/ascii.h"
#include "book/check.h"
#include "cli/command.h"
#include "platform/config_places.h"
#include "platform/path.h"
#include "platform/self_path.h"
#include "setup/config_check.h"
#include "setup/init.h"
#include "setup/message_file.h"
#include "setup/shell_word.h"

namespace talven::tools {

namespace {

constexpr const char* kInitHelp =
    "Usage: talven-book init ROOT --call CALL [--text-c TEXT] [--text-v TEXT]\n"
    "                        [--messages FILE]\n"
    "\n"
    "Lays out a complete installation in the directory ROOT (made when\n"
    "missing), so that a run of talven started in ROOT finds everything:\n"
    "\n"
    "  ROOT/talven.CFG     the configuration: ROOT/STATION.DAT, ROOT/ and\n"
    "                      ROOT/MESSAGES.TXT, as absolute paths\n"
    "  ROOT/STATION.DAT    the own call, the texts of $c and $V, and ROOT as\n"
    "                      the WP home\n"
    "  ROOT/MESSAGES.TXT   the default message file\n"
    "  ROOT/CALLBK/, ROOT/DXBOOKS/, ROOT/wp/\n"
    "                      empty books, US block index and WP files\n"
    "\n"
    "A file that is there already (by its name in any case, as the program\n"
    "opens it) is kept and never overwritten; each one kept is named.  The\n"
    "configuration file is written last, and only when all the others are in\n"
    "place.  Refused, before anything is written: a path the configuration\n"
    "or station file cannot hold (values 1 and 2 are read in pieces of 80\n"
    "characters, so ROOT may have at most 68; no ';', '#', '\\' or control\n"
    "characters), a ROOT that is there and is not a directory, a book\n"
    "directory there in other case than CALLBK, DXBOOKS or wp (the new files\n"
    "would hide it from the program), a call of other characters than\n"
    "letters and digits, a text with ';', '#' or a control character or of\n"
    "more than 80 characters, and a message file that cannot be read.\n"
    "\n"
    "  --call CALL       the station's own call, printed by $O\n"
    "  --text-c TEXT     printed by $c (the default heading: after the call;\n"
    "                    a place, say); empty by default\n"
    "  --text-v TEXT     printed by $V (the default heading: the next line);\n"
    "                    empty by default\n"
    "  --messages FILE   the message file to copy instead of the default,\n"
    "                    which is installed with the tool under\n"
    "                    share/talven/MESSAGES.TXT\n"
    "\n"
    "A talven.CFG beside the program wins over the one in ROOT: the program\n"
    "looks beside itself first, then in the directory it runs in, then\n"
    "along PATH.\n"
    "\n"
    "Exit status: 0 when the installation is complete, 1 when it was\n"
    "refused or a file could not be written or made, 2 on a usage error.\n";

constexpr const char* kCheckHelp =
    "Usage: talven-book check ROOT\n"
    "       talven-book check --config FILE\n"
    "\n"
    "Checks an installation against everything the program relies on and\n"
    "prints each problem as PATH:LINE: message (or PATH: message) on\n"
    "standard output: lines out of order for their book, carriage returns,\n"
    "NUL or 0x1A bytes, lines of 256 characters or more, a last line without\n"
    "a line feed, US field 0 not in key form, calls a book is never searched\n"
    "for, an index header out of range, an index cut short, index entries\n"
    "that do not match the first line after their block start or do not\n"
    "cover the book, cross-references to a call found in no book, in a cycle\n"
    "or in a chain deeper than 16 (one that goes wrong further down a chain\n"
    "is named with the line it stands on), WP keys unsorted or given twice,\n"
    "a part entry at the end of WP_SYS.NDX, WP record numbers beyond WP.SYS,\n"
    "and missing files.  At most 50 problems are shown for a file, then the\n"
    "number of the others; for each file with problems one line says what\n"
    "mends them, and the last line counts every problem found.  The hidden\n"
    "files of a write that was killed are listed as warnings.  It never\n"
    "changes a file.\n"
    "\n"
    "check ROOT looks at the books below the directory ROOT and at the WP\n"
    "files in ROOT/wp.\n"
    "\n"
    "check --config FILE looks at the installation as the program opens it\n"
    "through its configuration file FILE: it reads FILE and the station file\n"
    "with the program's own readers (DOS paths, names in any case), prints\n"
    "the values it found, and checks the station file, the message file (the\n"
    "blocks and lines the program prints, missing or empty, and a printed\n"
    "block holding one of message lines 1 to 18), the books and the index\n"
    "below the book root and the WP files below the station's WP home, each\n"
    "by the path the program composes for it.  Relative paths are taken\n"
    "from the current directory, as the program takes them.\n"
    "\n"
    "Exit status: 0 when no problem was found, 1 when problems were found or\n"
    "ROOT is not a directory, 2 on a usage error.\n";

void print_lines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
}

// Prints the problems and the closing count; returns the exit status.
int print_check(const std::string& subject, const CheckResult& result) {
  print_lines(result.messages);
  for (const std::string& warning : result.warnings) {
    std::printf("warning: %s\n", warning.c_str());
  }
  if (result.ok()) {
    std::printf("%s: no problems found\n", subject.c_str());
    return kToolOk;
  }
  std::printf("%s: %lld problem%s found\n", subject.c_str(),
              static_cast<long long>(result.problems),
              result.problems == 1 ? "" : "s");
  return kToolProblems;
}

const char* read_environment(const char* name) { return std::getenv(name); }

// What became of the user's default configuration, one line; "" for none.
std::string default_line(const InitResult& result) {
  using State = DefaultConfig::State;
  const DefaultConfig& d = result.user_default;
  const std::string config = result.config;
  switch (d.state) {
    case State::kMade:
      return "made " + d.path + " a link to " + config +
             ", so talven started in any directory finds this installation";
    case State::kReplaced:
      return "made " + d.path + " a link to " + config + " in place of " + d.before +
             ", so talven started in any directory finds this installation";
    case State::kAlready:
      return d.path + " points at " + config + " already, so talven started in any "
             "directory finds this installation";
    case State::kKept:
      return "kept " + d.path + ", which points at " + d.before +
             ": talven started elsewhere than in this installation finds that one "
             "(--default makes it point here)";
    case State::kLeft:
    case State::kFailed:
      break;
  }
  return "";
}

// Prints what init did and the next steps; returns the exit status.
int print_init(const InitResult& result) {
  for (const std::string& refusal : result.refusals) failure("init", refusal);
  if (!result.refusals.empty()) return kToolProblems;
  for (const std::string& path : result.written) {
    std::printf("wrote %s\n", path.c_str());
  }
  for (const std::string& kept : result.kept) {
    std::printf("kept %s: it is there, and init never overwrites a file\n",
                kept.c_str());
  }
  if (result.heading_without_text_c) {
    std::printf("the heading reads \"Callbook lookup at %s\": without --text-c, "
                "\", $c\" was left out of it\n",
                result.own_call.c_str());
  }
  for (const std::string& path : result.repaired) {
    std::printf("rewrote %s for %s (--repair)\n", path.c_str(), result.root.c_str());
  }
  for (const std::string& message : result.failures) failure("init", message);
  const std::string root = shell_word(result.root);
  if (!result.elsewhere.empty() && result.repaired.empty() && result.failures.empty()) {
    std::string lines;
    for (const std::string& line : result.elsewhere) lines += "\n  " + line;
    failure("init",
            "the installation's files name another place than " + result.root +
                " (was it moved or copied?), so a run that reads them does not read "
                "this installation:" + lines + "\ntalven-book init " + root +
                " --repair rewrites them for " + result.root +
                ", keeping the station's call and texts");
  }
  if (result.user_default.state == DefaultConfig::State::kFailed) {
    failure("init", result.user_default.error);
  }
  if (!result.ok()) return kToolProblems;
  if (const std::string line = default_line(result); !line.empty()) {
    std::printf("%s\n", line.c_str());
  }
  const auto state = result.user_default.state;
  const bool found_anywhere = state == DefaultConfig::State::kMade ||
                              state == DefaultConfig::State::kReplaced ||
                              state == DefaultConfig::State::kAlready;
  const std::string lookup = "talven - - - - " + result.own_call;
  std::printf("Look a call up with the installed program:  %s\n",
              (found_anywhere ? lookup : "cd " + root + " && " + lookup).c_str());
  std::printf("Check the installation:  talven-book check --config %s\n",
              shell_word(result.config).c_str());
  return kToolOk;
}

}  // namespace

int run_init(const Args& args) {
  if (wants_help(args)) return print_help(kInitHelp);
  InitRequest request;
  bool have_call = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    static constexpr struct {
      const char* flag;
      std::optional<std::string> InitRequest::*field;
    } kOptions[] = {{"--call", &InitRequest::own_call},
                    {"--text-c", &InitRequest::text_c},
                    {"--text-v", &InitRequest::text_v}};
    const auto* option =
        std::find_if(std::begin(kOptions), std::end(kOptions),
                     [&](const auto& o) { return arg == o.flag; });
    if (arg == "--repair") {
      request.repair = true;
    } else if (arg == "--default") {
      request.default_wish = DefaultWish::kReplace;
    } else if (arg == "--no-default") {
      request.default_wish = DefaultWish::kLeave;
    } else if (arg == "--messages") {
      const std::string* value = option_value("init", args, i);
      if (value == nullptr) return kToolUsage;
      request.message_source = *value;
    } else if (option != std::end(kOptions)) {
      const std::string* value = option_value("init", args, i);
      if (value == nullptr) return kToolUsage;
      request.*(option->field) = *value;
      have_call = have_call || option->field == &InitRequest::own_call;
    } else if (!arg.empty() && arg[0] == '-') {
      return usage_error("init", "unknown option " + arg);
    } else if (request.root.empty()) {
      request.root = arg;
    } else {
      return usage_error("init", "more than one ROOT: " + arg);
    }
  }
  if (request.root.empty()) return usage_error("init", "no ROOT given");
  if (!have_call && !request.repair) return usage_error("init", "no --call CALL given");
  const std::string user_dir = default_config_dirs(read_environment).user;
  if (!user_dir.empty()) request.user_default = user_dir + "/" + kConfigFileName;
  if (request.message_source.empty()) {
    request.message_source = default_message_file(program_path(nullptr));
    request.default_messages = true;
  }
  return print_init(init_installation(request));
}

int run_check(const Args& args) {
  if (wants_help(args)) return print_help(kCheckHelp);
  CheckOptions options;
  options.progress = progress_wanted();
  if (!args.empty() && args[0] == "--config") {
    if (args.size() != 2) {
      return usage_error("check", "--config takes exactly one FILE");
    }
    const ConfigCheck check = check_configuration(args[1], options);
    print_lines(check.found);
    return print_check(args[1], check.result);
  }
  if (args.size() != 1 || (!args[0].empty() && args[0][0] == '-')) {
    return usage_error(
        "check", args.empty() ? "no ROOT given" : "takes exactly one ROOT");
  }
  const std::string& root = args[0];
  const std::filesystem::path mapped = map_path(root);
  std::error_code ec;
  if (!std::filesystem::is_directory(mapped, ec)) {
    return failure("check", root +
                                (std::filesystem::exists(mapped, ec)
                                     ? " is not a directory"
                                     : " does not exist") +
                                "; give the directory that holds CALLBK/, "
                                "DXBOOKS/ and wp/ (or check --config FILE)");
  }
  return print_check(root, check_files(files_below(root), options));
}

}  // namespace talven::tools
