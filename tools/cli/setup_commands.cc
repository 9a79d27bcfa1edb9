// The commands that lay an installation out and check it: init and check.
#include <cstdio>
#include <filesystem>
#include <optional>

#include "base/ascii.h"
#include "book/check.h"
#include "cli/command.h"
#include "platform/path.h"
#include "platform/self_path.h"
#include "setup/config_check.h"
#include "setup/init.h"
#include "setup/message_file.h"

namespace talven::tools {

namespace {

constexpr const char* kInitDescription =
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
    "more than 80 characters, and a message file that cannot be read.\n";

constexpr const char* kInitAfter =
    "A talven.CFG beside the program wins over the one in ROOT: the program\n"
    "looks beside itself first, then in the directory it runs in, then\n"
    "along PATH.\n";

constexpr const char* kInitExit =
    "Exit status: 0 when the installation is complete, 1 when it was\n"
    "refused or a file could not be written or made, 2 on a usage error.\n";

constexpr const char* kCheckDescription =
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
    "files of a write that was killed are listed as warnings.  It changes no\n"
    "file, but first puts back a write stopped among its switches, as every\n"
    "command does, and says so.\n"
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
    "from the current directory, as the program takes them.\n";

constexpr const char* kCheckExit =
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

}  // namespace

int run_init(const Args& args) {
  InitRequest request;
  bool have_call = false;
  const Command command{
      "init",
      {"ROOT --call [--text-c] [--text-v] [--messages]"},
      kInitDescription,
      {{"call", "CALL", "the station's own call, printed by $O",
        [&](const std::string& value) {
          request.own_call = value;
          have_call = true;
          return std::string();
        }},
       text_option("text-c", "TEXT",
                   "printed by $c (the default heading: after the call; a place, say); empty "
                   "by default",
                   request.text_c),
       text_option("text-v", "TEXT",
                   "printed by $V (the default heading: the next line); empty by default",
                   request.text_v),
       text_option("messages", "FILE",
                   "the message file to copy instead of the default, which is installed with "
                   "the tool under share/talven/MESSAGES.TXT",
                   request.message_source)},
      kInitAfter,
      kInitExit};
  int status;
  const std::optional<std::string> given_root = parse_root_command(command, args, status);
  if (!given_root) return status;
  request.root = *given_root;
  if (!have_call) return usage_error(command, "no --call CALL given");
  finish_stopped_writes(command.name, request.root);
  if (request.message_source.empty()) {
    request.message_source = default_message_file(program_path(nullptr));
  }
  const InitResult result = init_installation(request);
  for (const std::string& refusal : result.refusals) failure("init", refusal);
  if (!result.refusals.empty()) return kToolProblems;
  for (const std::string& path : result.written) {
    std::printf("wrote %s\n", path.c_str());
  }
  for (const std::string& kept : result.kept) {
    std::printf("kept %s: it is there, and init never overwrites a file\n",
                kept.c_str());
  }
  for (const std::string& message : result.failures) failure("init", message);
  if (!result.ok()) return kToolProblems;
  const char* root = result.root.c_str();
  std::printf(
      "Look a call up with the installed program:  cd %s && talven - - - - %s\n"
      "Check the installation:  talven-book check --config %s/%s\n",
      root, ascii_upper(request.own_call).c_str(), root, kConfigFileName);
  return kToolOk;
}

int run_check(const Args& args) {
  CheckOptions options;
  options.progress = progress_wanted();
  std::optional<std::string> config;
  const Command command{"check",
                        {"ROOT", "--config"},
                        kCheckDescription,
                        {{"config", "FILE",
                          "the configuration file to check the installation through, as the "
                          "program opens it",
                          [&config](const std::string& value) {
                            config = value;
                            return std::string();
                          }}},
                        "",
                        kCheckExit};
  int status;
  const std::optional<Args> operands = parse_command_line(command, args, status);
  if (!operands) return status;
  if (config) {
    if (!operands->empty()) {
      return usage_error(command, "--config takes exactly one FILE, and no ROOT");
    }
    const ConfigCheck check = check_configuration(*config, options);
    for (const std::string& message : check.rolled_back) failure("check", message);
    print_lines(check.found);
    return print_check(*config, check.result);
  }
  if (operands->size() != 1) {
    return usage_error(command, operands->empty() ? "no ROOT given" : "takes exactly one ROOT");
  }
  const std::string& root = (*operands)[0];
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
  finish_stopped_writes("check", mapped.string());
  return print_check(root, check_files(files_below(root), options));
}

}  // namespace talven::tools
