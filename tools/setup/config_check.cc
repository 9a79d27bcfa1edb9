#include "setup/config_check.h"

#include <algorithm>


#include "base/text.h"
#include "commit/switch_plan.h"
#include "platform/path.h"
#include "platform/text_file.h"
#include "settings/config.h"
#include "settings/settings.h"
#include "settings/station.h"
#include "setup/init.h"
#include "setup/message_file.h"
#include "setup/shell_word.h"
#include "system/owner.h"
#include "system/paths.h"
#include "system/program_names.h"

namespace talven::tools {

namespace {

// How a moved installation is mended: init in the directory of its
// configuration file, where init keeps it.
std::string moved_hint(System& system, const std::string& config_path) {
  const std::string root = lexically_normal(parent_path(system.absolute(config_path)));
  return "was the installation moved? talven-book init " + shell_word(root) +
         " --repair rewrites the configuration and station files for the installation there";
}

// The directory a path value leads into, as a run maps it: the host form up
// to its last '/' (the value itself for a book root, which ends with one);
// "" for a value without one, which leads into the current directory.
std::string directory_of_value(const std::string& value) {
  const std::string host = host_form(value);
  size_t end = host.size();  // just after the last separator, or 0
  while (end > 0 && !is_host_separator(host[end - 1])) --end;
  return host.substr(0, end);
}

// The directory that `value` leads into when there is no such directory,
// else "".
std::string missing_directory(System& system, const std::string& value) {
  const std::string dir = directory_of_value(value);
  if (dir.empty() || system.is_directory(tool_name(map_path(dir)))) return std::string();
  return dir;
}

void check_messages(System& system, const std::string& config_path, const std::string& path,
                    CheckResult& result) {
  const std::string standard = default_message_hint(system, tool_path());
  if (path.empty()) {
    result.add(config_path,
               "has no value 3, the message file, so every run ends on "
               "\"Cannot open \"; write the message file's path on the "
               "third value line (" + standard + ")");
    return;
  }
  TextFile messages;
  if (!messages.open(path)) {
    const std::string nowhere = missing_directory(system, path);
    result.add(path, "cannot be opened (value 3 of " + config_path +
                         "), so every run ends on \"Cannot open " + path + "\"; " +
                         (nowhere.empty()
                              ? "put a message file there (" + standard +
                                    ") or correct value 3"
                              : "there is no directory " + nowhere + ": correct value 3; " +
                                    moved_hint(system, config_path)));
    return;
  }
  const std::vector<std::string> problems = message_file_problems(messages);
  for (const std::string& problem : problems) result.add(path, problem);
  if (!problems.empty()) {
    result.messages.push_back(path + ": to mend it, give it the blocks and "
                              "lines the program prints, as the default "
                              "message file has them (" + standard + ")");
  }
}

// Reads the station file into `settings`; false when it cannot be opened.
bool check_station(System& system, const std::string& config_path, Settings& settings,
                   CheckResult& result) {
  const std::string& path = settings.station_path;
  if (path.empty()) {
    result.add(config_path,
               "has no value 1, the station file, so every run ends before "
               "the heading; write the station file's path on the first "
               "value line");
    return false;
  }
  if (!load_station_file(path, settings)) {
    const std::string nowhere = missing_directory(system, path);
    result.add(path, "cannot be opened (value 1 of " + config_path +
                         "), so every run ends before the heading; " +
                         (nowhere.empty()
                              ? std::string("put the station file there (talven-book init "
                                            "ROOT --call CALL writes one) or correct value 1")
                              : "there is no directory " + nowhere + ": correct value 1; " +
                                    moved_hint(system, config_path)));
    return false;
  }
  if (settings.texts.own_call.empty()) {
    result.add(path,
               "counted line 0 gives no own call, so $O prints nothing; "
               "write the call at the start of the first line that does not "
               "begin with '#'");
  } else if (settings.texts.own_call == kPlaceholderCall) {
    result.warnings.push_back(
        path + ": the own call is " + kPlaceholderCall +
        ", which the package writes until it is told the station's call; "
        "dpkg-reconfigure talven asks for it, or talven-book init ROOT --repair "
        "--call CALL writes it");
  }
  return true;
}

// True when the book root leads into a directory; else adds the one
// problem that stands for all the books.
bool check_book_root(System& system, const std::string& config_path,
                     const std::string& book_root, CheckResult& result) {
  const std::string nowhere = missing_directory(system, book_root);
  if (nowhere.empty()) return true;
  result.add(config_path, "value 2, the book root, " + in_quotes(book_root) +
                              ", leads into " + nowhere +
                              ", which is no directory, so every lookup ends in a failure "
                              "notice; correct value 2; " + moved_hint(system, config_path));
  return false;
}

}  // namespace

ConfigCheck check_configuration(System& system, const std::string& config_path,
                                const CheckOptions& options) {
  ConfigCheck check;
  CheckResult& result = check.result;
  auto found = [&](const std::string& path, const std::string& what,
                   const std::string& value) {
    check.found.push_back(path + ": " + what + ": " + in_quotes(value));
  };
  Settings settings;
  settings.config_path = config_path;
  std::string message_path;
  {
    // FILE as the tool was given it, in the bytes the program opens by.
    TextFile config;
    if (!config.open(program_bytes(config_path).value_or(std::string()))) {
      result.add(config_path,
                 "cannot be opened; give the configuration file that the "
                 "program reads (its own name with .CFG, beside it or in "
                 "the directory it runs in)");
      return check;
    }
    message_path = read_configuration(config, settings);
  }
  found(config_path, "value 1, the station file", settings.station_path);
  found(config_path, "value 2, the book root", settings.book_root);
  found(config_path, "value 3, the message file", message_path);
  if (settings.book_root.empty()) {
    result.add(config_path,
               "has no value 2, the book root, so every run looks for the "
               "books below the directory it runs in; write the book root, "
               "ending with / or \\, on the second value line");
  }
  check_messages(system, config_path, message_path, result);
  const bool station = check_station(system, config_path, settings, result);
  if (station) {
    const std::string& path = settings.station_path;
    found(path, "line 0, the own call ($O)", settings.texts.own_call);
    found(path, "line 3, the text of $c", settings.texts.text_c);
    found(path, "line 4, the WP home", settings.wp_home);
    found(path, "line 10, the text of $V", settings.texts.text_v);
  }
  // A write stopped among its switches is put back first with --repair,
  // so the check sees the installation a finished one leaves; without it,
  // it is a problem of its own, and nothing is changed.
  // The book root and the WP home are one directory more often than not.
  std::vector<std::string> values = {settings.book_root};
  if (station) values.push_back(settings.wp_home);
  std::vector<std::string> roots;
  for (const std::string& value : values) {
    std::string dir = lexically_normal(tool_name(map_path(value.empty() ? "." : value)));
    while (dir.size() > 1 && is_host_separator(dir.back())) dir.pop_back();
    if (std::find(roots.begin(), roots.end(), dir) == roots.end()) roots.push_back(dir);
  }
  const std::string repair = "talven-book check --config " + shell_word(config_path) + " --repair";
  for (const std::string& dir : roots) {
    const StoppedWrites what = options.repair ? StoppedWrites::kRollBack : StoppedWrites::kReport;
    for (StoppedWrite& found : stopped_writes(system, dir, what, repair)) {
      if (found.kind == StoppedWrite::Kind::kStopped) {
        result.add(found.plan, found.message);
      } else {
        check.rolled_back.push_back(std::move(found.message));
      }
    }
  }
  InstallationFiles files =
      files_as_composed(settings.book_root, settings.wp_home);
  if (!settings.book_root.empty() &&
      !check_book_root(system, config_path, settings.book_root, result)) {
    // No book is there to be looked at.
    for (std::string& book : files.books) book.clear();
    files.index.clear();
  }
  const std::string wp_nowhere =
      station && !settings.wp_home.empty() ? missing_directory(system, settings.wp_home + "\\")
                                           : "";
  if (!wp_nowhere.empty()) {
    result.add(settings.station_path,
               "line 4, the WP home, " + in_quotes(settings.wp_home) + ", leads into " +
                   wp_nowhere + ", which is no directory, so every record found is "
                   "followed by a failure notice; correct line 4; " + moved_hint(system, config_path));
  }
  if (!station || !wp_nowhere.empty()) {
    // Without the station file there is no WP home to look below.
    files.wp_index.clear();
    files.wp_records.clear();
  }
  // The files as the tool names them, for its own opens.
  for (std::string* path : {&files.index, &files.wp_index, &files.wp_records}) {
    if (!path->empty()) *path = tool_name(*path);
  }
  for (std::string& book : files.books) {
    if (!book.empty()) book = tool_name(book);
  }
  // The files are the book root's owner's (root reads nothing of anyone
  // else's on the way to them).
  CheckOptions reading = options;
  reading.owner =
      installation_owner(system, tool_name(map_path(settings.book_root.empty() ? "." : settings.book_root)));
  result.append(check_files(system, files, reading));
  return check;
}

}  // namespace talven::tools
