// The commands that lay an installation out and check it: init and check.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "base/ascii.h"
#include "book/check.h"
#include "commit/switch_plan.h"
#include "cli/command.h"
#include "cli/default_root.h"
#include "cli/schedule_command.h"
#include "platform/config_places.h"
#include "platform/self_path.h"
#include "setup/config_check.h"
#include "setup/init.h"
#include "setup/message_file.h"
#include "setup/programs_on_path.h"
#include "setup/shell_word.h"
#include "system/owner.h"
#include "system/words.h"
#include "system/program_names.h"
#include "update/update.h"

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
    "characters, so ROOT may have at most 68; no ';', '#', control characters\n"
    "or, but on Windows, '\\'), a ROOT that is there and is not a directory,\n"
    "a book directory there in other case than CALLBK, DXBOOKS or wp (the new\n"
    "files would hide it from the program; on Windows it is the same\n"
    "directory), a call of other characters than letters and digits, a text\n"
    "with ';', '#' or a control character or of more than 80 characters, and\n"
    "a message file that cannot be read.  The\n"
    "default heading reads \"Callbook lookup at $O, $c\": without --text-c,\n"
    "init leaves \", $c\" out of the copy it writes (of --messages FILE too).\n";

// Then the system's words on the user's default configuration, and:
constexpr const char* kInitRepairDescription =
    "On an installation whose talven.CFG or STATION.DAT names another place\n"
    "than ROOT (it was moved or copied), init names each such value and\n"
    "fails, changing nothing; --repair rewrites the two files for ROOT, and\n"
    "names what still updates the old place every day, if anything (the\n"
    "timer, the crontab line or on Windows the task that schedule left\n"
    "there), which fails there every day.\n"
    "\n"
    "--source and --canada set what the daily update takes in ROOT/update.conf,\n"
    "on a new installation or on one that is there (as talven-book settings\n"
    "does), and --update schedules it as talven-book schedule does.\n";

// After "The next steps it prints are quoted for the shell".
constexpr const char* kInitPathDescription =
    ", and name talven and talven-book by their names: where a shell does\n"
    "not find them along PATH (or finds other ones), init says so first and\n"
    "prints the line that puts their directory on PATH for the shell SHELL\n"
    "names (on Windows for PowerShell and for cmd), and where to keep it.\n";

constexpr const char* kInitExit =
    "Exit status: 0 when the installation is complete (and, with --update,\n"
    "its update scheduled), 1 when it was refused, its files name another\n"
    "place, a file could not be written or made or the update could not be\n"
    "scheduled, 2 on a usage error.\n";

constexpr const char* kCheckDescription =
    "Checks an installation against everything the program relies on and\n"
    "prints each problem as PATH:LINE: message (or PATH: message) on\n"
    "standard output: lines out of order for their book, carriage returns,\n"
    "NUL or 0x1A bytes, lines of 256 characters or more, a last line without\n"
    "a line feed, a line that is not text of the books' encoding (see\n"
    "--text-encoding: for utf-8 invalid UTF-8), US field 0 not in key form, calls a book is never searched\n"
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
    "file: a write stopped among its switches (its plan left in ROOT, or in\n"
    "the book root or the WP home) is a problem, and --repair puts it back\n"
    "first, as every command that writes in an installation does, and says\n"
    "so.  A plan that is not talven-book's own to act on (another user's,\n"
    "one others may write, a copy's of another installation's) is named and\n"
    "left alone.\n"
    "\n"
    "check ROOT looks at the books below the directory ROOT and at the WP\n"
    "files in ROOT/wp.  check alone does what check --config does with the\n"
    "default configuration the program reads where it finds none beside\n"
    "itself, where it runs or along PATH: the user's\n"
    "(~/.config/talven/talven.CFG), or else the system's\n"
    "(/etc/talven/talven.CFG); its first line names the file.\n"
    "\n"
    "check --config FILE looks at the installation as the program opens it\n"
    "through its configuration file FILE: it reads FILE and the station file\n"
    "with the program's own readers (DOS paths, names in any case), prints\n"
    "the values it found, and checks the station file, the message file (the\n"
    "blocks and lines the program prints, missing or empty, and a printed\n"
    "block holding one of message lines 1 to 18), the books and the index\n"
    "below the book root and the WP files below the station's WP home, each\n"
    "by the path the program composes for it.  Relative paths are taken\n"
    "from the current directory, as the program takes them.  A value that\n"
    "leads into no directory (the installation was moved, say) is named once,\n"
    "with the repair (talven-book init ROOT --repair), and the package's\n"
    "placeholder call NOCALL is warned of.\n";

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

const char* read_environment(const char* name) { return std::getenv(name); }

// What became of the user's default configuration, one line; "" for none.
std::string default_line(const InitResult& result) {
  using State = DefaultConfig::State;
  const DefaultConfig& d = result.user_default;
  const std::string config = result.config;
  switch (d.state) {
    case State::kMade:
      return "made " + d.path + (d.copy ? " a copy of " : " a link to ") + config +
             ", so talven started in any directory finds this installation";
    case State::kReplaced:
      return "made " + d.path + (d.copy ? " a copy of " : " a link to ") + config +
             " in place of " + d.before +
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

// Prints what init did (`default_messages`: the message file was the
// default one); returns whether the installation is complete.
bool print_init(System& system, const InitResult& result, bool default_messages) {
  for (const std::string& refusal : result.refusals) failure("init", refusal);
  if (!result.refusals.empty()) return false;
  for (const std::string& path : result.written) {
    std::printf("wrote %s\n", path.c_str());
  }
  for (const std::string& kept : result.kept) {
    std::printf("kept %s: it is there, and init never overwrites a file\n",
                kept.c_str());
  }
  if (result.heading_without_text_c && default_messages) {
    std::printf("the heading reads \"Callbook lookup at %s\": without --text-c, "
                "\", $c\" was left out of it\n",
                result.own_call.c_str());
  } else if (result.heading_without_text_c) {
    std::printf("without --text-c, \", $c\" was left out of the heading of the message "
                "file\n");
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
  if (!result.ok()) return false;
  if (const std::string line = default_line(result); !line.empty()) {
    std::printf("%s\n", line.c_str());
  }
  // A moved installation's daily update still runs for the old place, and
  // fails there every day.
  if (!result.repaired.empty() && !result.moved_from.empty()) {
    for (const std::string& line : stale_schedule_lines(system, result.moved_from)) {
      std::printf("%s\n", line.c_str());
    }
  }
  return true;
}

// The commands to go on with, ready to paste.
void print_next_steps(const InitResult& result, bool scheduled) {
  const std::string root = shell_word(result.root);
  const auto state = result.user_default.state;
  const bool found_anywhere = state == DefaultConfig::State::kMade ||
                              state == DefaultConfig::State::kReplaced ||
                              state == DefaultConfig::State::kAlready;
  const std::string lookup = "talven - - - - " + result.own_call;
  std::printf("Look a call up with the installed program:  %s\n",
              (found_anywhere ? lookup : with_root(system_words().in_directory, result.root) +
                                             lookup).c_str());
  std::printf("Bring it up to date now:  talven-book update %s\n", root.c_str());
  if (!scheduled) {
    ScheduleRequest daily;
    daily.tool = tool_path();
    daily.root = result.root;
    // Where the tool cannot set it up (Windows), what to do instead.
    const std::string elsewhere = no_daily_runs_here(daily);
    if (elsewhere.empty()) {
      std::printf("Update it every day:  talven-book schedule %s\n", root.c_str());
    } else {
      std::printf("Update it every day:  %s\n", elsewhere.c_str());
    }
  }
  std::printf("Check the installation:  talven-book check --config %s\n",
              shell_word(result.config).c_str());
}

// The encoding the imports write the books of the installation `root`
// in: update.conf's text-encoding, else the system's.  An update.conf that
// cannot be read is said on standard error, and the system's taken.
TextEncoding books_text_encoding(System& system, const std::string& root) {
  UpdateSettings settings;
  settings.root = root;
  settings.text_encoding = default_text_encoding();
  std::string error;
  if (read_update_settings(system, settings, &error)) return settings.text_encoding;
  failure("check", error + "; the books' text is judged as " +
                       text_encoding_name(default_text_encoding()));
  return default_text_encoding();
}

// What the command line asks of init, as it is parsed.
struct InitChoices {
  InitRequest request;
  std::optional<std::string> source;  // the mirror, checked and made a base address
  bool canada = false;
  bool update = false;
  bool replace_default = false;
  bool no_default = false;
  std::optional<DailyTime> time;
};

// The init command, its options taking their values into `choices`.
Command init_command(InitChoices& choices) {
  InitRequest& request = choices.request;
  const auto text = [](const char* name, const char* value, const char* help,
                       std::optional<std::string>& into) {
    return Option{name, value, help, [&into](const std::string& given) {
                    into = given;
                    return std::string();
                  }};
  };
  return Command{
      "init",
      {"ROOT --call [--text-c] [--text-v] [--messages] [--default | --no-default] [--source] "
       "[--canada] [--update] [--time]",
       "ROOT --repair [--call] [--text-c] [--text-v]"},
      std::string(kInitDescription) + "\n" + system_words().init_default_help + "\n" +
          kInitRepairDescription + "\nThe next steps it prints are quoted for " +
          system_words().quoted_for + kInitPathDescription,
      {text("call", "CALL", "the station's own call, printed by $O; needed unless --repair "
                            "finds a station file to keep it from",
            request.own_call),
       text("text-c", "TEXT",
            "printed by $c (the default heading: after the call; a place, say); empty by "
            "default",
            request.text_c),
       text("text-v", "TEXT", "printed by $V (the default heading: the next line); empty by "
                              "default",
            request.text_v),
       text_option("messages", "FILE",
                   "the message file to copy instead of the default one: MESSAGES.TXT beside "
                   "the tool or under share/talven beside its directory, where one is there, "
                   "or else the one built into the tool",
                   request.message_source),
       flag_option("default",
                   "make the user's default configuration point at this installation even "
                   "when it points at another one",
                   choices.replace_default),
       flag_option("no-default", "leave the user's default configuration as it is",
                   choices.no_default),
       flag_option("repair",
                   "rewrite talven.CFG and STATION.DAT where they name another place than "
                   "ROOT, and STATION.DAT where --call, --text-c or --text-v gives another "
                   "text; the station's call and texts are kept unless given; with "
                   "--text-c, the copy of the message file init made without "
                   "\", $c\" gets it back",
                   request.repair),
       {"source", "URL",
        "the mirror the daily update takes the files from, as update --source takes it; "
        "set in ROOT/update.conf (made when missing)",
        [&choices](const std::string& value) {
          UpdateSettings checked;
          std::string error;
          if (!set_update_source(checked, value, &error)) return error;
          choices.source = checked.uls_base;
          return std::string();
        }},
       flag_option("canada",
                   "the daily update takes Canada's list too: set in ROOT/update.conf (made "
                   "when missing)",
                   choices.canada),
       flag_option("update",
                   "at the end, schedule the daily update of ROOT as talven-book schedule "
                   "does",
                   choices.update),
       {"time", "HH:MM", std::string(kTimeHelp) + " (with --update)",
        [&choices](const std::string& value) {
          std::string error;
          choices.time = time_option(value, &error);
          return error;
        }}},
      system_words().init_search_help,
      kInitExit};
}

}  // namespace

int run_init(System& system, const Args& args) {
  InitChoices choices;
  InitRequest& request = choices.request;
  const Command command = init_command(choices);
  int status;
  const std::optional<std::string> given_root = parse_root_command(command, args, status);
  if (!given_root) return status;
  request.root = *given_root;
  if (!request.own_call && !request.repair) return usage_error(command, "no --call CALL given");
  if (choices.replace_default && choices.no_default) {
    return usage_error(command, "--default and --no-default cannot both be given");
  }
  if (choices.time && !choices.update) return usage_error(command, "--time goes with --update");
  request.default_wish = choices.replace_default ? DefaultWish::kReplace
                         : choices.no_default    ? DefaultWish::kLeave
                                                 : DefaultWish::kIfNone;
  const std::string user_dir = tool_name(default_config_dirs(read_environment).user);
  if (!user_dir.empty()) request.user_default = join_path(user_dir, kConfigFileName);
  const bool default_messages = request.message_source.empty();
  if (default_messages) {
    request.message_source = installed_message_file(system, tool_path());
  }
  finish_stopped_writes(system, command.name, request.root);
  const InitResult result = init_installation(system, request);
  if (!print_init(system, result, default_messages)) return kToolProblems;
  status = kToolOk;
  if (choices.source || choices.canada) {
    SettingsChange change;
    change.source = choices.source;
    if (choices.canada) change.canada = true;
    const SettingsWrite write = change_update_settings(system, result.root, change);
    if (write.ok) {
      print_settings_changes(result.root, write);
    } else {
      status = failure(command.name, write.error);
    }
  }
  if (choices.update && status == kToolOk) {
    std::string error;
    const std::optional<DailyJob> job = daily_job(system, result.root, choices.time, &error);
    status = job ? schedule_and_say(system, command.name, *job, false)
                 : failure(command.name, error);
  }
  // The next steps name the programs as a shell finds them: where it does
  // not yet, what puts them on PATH comes first.
  const ProgramsOnPath programs = programs_on_path(system, tool_path());
  if (!programs.all_found()) {
    const char* shell = read_environment("SHELL");
    for (const std::string& line : path_lines(programs, shell == nullptr ? "" : shell)) {
      std::printf("%s\n", line.c_str());
    }
  }
  // Where the daily update could not be scheduled, the way to do it stays
  // among the next steps.
  print_next_steps(result, choices.update && status == kToolOk);
  return status;
}

int run_check(System& system, const Args& args) {
  CheckOptions options;
  options.progress = progress_wanted(system);
  std::optional<std::string> config;
  std::optional<TextEncoding> text_encoding;
  const Command command{"check",
                        {"[ROOT] [--text-encoding] [--repair]",
                         "--config [--text-encoding] [--repair]"},
                        kCheckDescription,
                        {{"config", "FILE",
                          "the configuration file to check the installation through, as the "
                          "program opens it",
                          [&config](const std::string& value) {
                            config = value;
                            return std::string();
                          }},
                         text_encoding_option(
                             text_encoding, "the encoding the books' text is judged by", "",
                             "by default the text-encoding of ROOT/update.conf, else the "
                             "system's (" +
                                 std::string(text_encoding_name(default_text_encoding())) +
                                 " here), as the imports write it"),
                         flag_option("repair",
                                     "put back a write stopped among its switches before the "
                                     "check; nothing else is changed",
                                     options.repair)},
                        "",
                        kCheckExit};
  int status;
  const std::optional<Args> operands = parse_command_line(command, args, status);
  if (!operands) return status;
  if (!config && operands->empty()) {
    // The installation a run of the program started anywhere reads, as it
    // reads it.
    const DefaultInstallation found = default_root(system);
    if (found.config.empty()) {
      return usage_error(command, "no ROOT given, and " + found.error +
                                      "; give ROOT or --config FILE");
    }
    config = found.config;
    const std::string names = found.root.empty() ? "" : ", which names " + found.root;
    std::printf("checking %s, %s default configuration%s\n", found.config.c_str(),
                found.user ? "the user's" : "the system's", names.c_str());
  }
  if (config) {
    if (!operands->empty()) {
      return usage_error(command, "--config takes exactly one FILE, and no ROOT");
    }
    options.text_encoding = text_encoding.value_or(default_text_encoding());
    const ConfigCheck check = check_configuration(system, *config, options);
    for (const std::string& message : check.rolled_back) failure("check", message);
    print_lines(check.found);
    return print_check(*config, check.result);
  }
  if (operands->size() != 1) return usage_error(command, "takes exactly one ROOT");
  const std::string& root = (*operands)[0];
  const std::string mapped = host_name(root);
  if (!system.is_directory(mapped)) {
    return failure("check", root +
                                (system.exists(mapped)
                                     ? " is not a directory"
                                     : " does not exist") +
                                "; give the directory that holds CALLBK/, "
                                "DXBOOKS/ and wp/ (or check --config FILE)");
  }
  CheckResult result;
  if (options.repair) {
    finish_stopped_writes(system, "check", mapped);
  } else {
    for (StoppedWrite& found :
         stopped_writes(system, mapped, StoppedWrites::kReport, repair_command(root))) {
      if (found.kind == StoppedWrite::Kind::kStopped) {
        result.add(found.plan, found.message);
      } else {
        failure("check", found.message);
      }
    }
  }
  options.text_encoding = text_encoding.value_or(books_text_encoding(system, mapped));
  options.owner = installation_owner(system, mapped);
  result.append(check_files(system, files_below(root), options));
  return print_check(root, result);
}

}  // namespace talven::tools
