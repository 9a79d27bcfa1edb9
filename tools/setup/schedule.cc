#include "setup/schedule.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "base/ascii.h"
#include "commit/pending_files.h"
#include "commit/switch_plan.h"
#include "setup/daily_task.h"
#include "setup/shell_word.h"
#include "system/paths.h"
#include "system/words.h"

namespace talven::tools {

namespace {

constexpr const char* kUnitPrefix = "talven-update-";
// A unit's name, with its suffix, is shorter than this.
constexpr size_t kUnitNameLimit = 256;

std::string two_digits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

// `text` where systemd expands specifiers ('%') and, in a command line,
// variables ('$'): each of them doubled.
std::string unit_text(std::string_view text, bool command) {
  std::string out;
  for (char c : text) {
    if (c == '%' || (command && c == '$')) out += c;
    out += c;
  }
  return out;
}

// One word of an ExecStart= line: in double quotes, '\' and '"' escaped.
std::string unit_word(std::string_view text) {
  std::string word = "\"";
  for (char c : unit_text(text, true)) {
    if (c == '\\' || c == '"') word += '\\';
    word += c;
  }
  return word + "\"";
}

// `text` for a crontab line, where cron turns each '%' into a line feed.
std::string cron_text(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '%') out += '\\';
    out += c;
  }
  return out;
}

std::string when_text(DailyTime time) {
  return "at " + daily_time_text(time) + (time.utc ? "" : " local time");
}

std::vector<std::string> systemctl(const ScheduleRequest& request,
                                   std::initializer_list<const char*> words) {
  std::vector<std::string> command = request.systemctl;
  command.push_back("--user");
  command.insert(command.end(), words.begin(), words.end());
  return command;
}

// The words of `command` for a message.
std::string command_text(const std::vector<std::string>& command) {
  std::string text;
  for (const std::string& word : command) {
    if (!text.empty()) text += ' ';
    text += shell_word(word);
  }
  return text;
}

// What a program that failed said, for a message: its words without the
// line feeds at their end.
std::string failed_text(const std::vector<std::string>& command, const ChildResult& run,
                        const std::string& said) {
  std::string words = said;
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r')) words.pop_back();
  return command_text(command) + (run.started ? " failed" : " could not run") +
         (words.empty() ? std::string() : ": " + words);
}

// Runs a systemctl command; false with `error` set when it fails.
bool run_systemctl(System& system, const ScheduleRequest& request,
                   std::initializer_list<const char*> words, std::string* error) {
  const std::vector<std::string> command = systemctl(request, words);
  const ChildResult run = system.run_child(command);
  if (run.started && run.status == 0) return true;
  *error = failed_text(command, run, run.output);
  return false;
}

bool user_manager_there(System& system, const ScheduleRequest& request) {
  if (request.unit_dir.empty()) return false;
  const ChildResult run = system.run_child(systemctl(request, {"show-environment"}));
  return run.started && run.status == 0;
}

struct UnitFiles {
  std::string service;
  std::string timer;
  std::string timer_name;
  explicit UnitFiles(const ScheduleRequest& request) {
    const std::string base = unit_base_name(request.root);
    service = request.unit_dir + "/" + base + ".service";
    timer = request.unit_dir + "/" + base + ".timer";
    timer_name = base + ".timer";
  }
  bool there(System& system, const ScheduleRequest& request) const {
    return !request.unit_dir.empty() && (system.exists(timer) || system.exists(service));
  }
};

// The comment that ends the crontab line of `root`, as the line holds it.
std::string crontab_mark(const std::string& root) {
  return cron_text(" # talven-book schedule " + shell_word(root));
}

// `line` without the blanks and carriage return at its end.
std::string_view without_trailing_blanks(std::string_view line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
    line.remove_suffix(1);
  }
  return line;
}

bool is_line_of(std::string_view line, const std::string& root) {
  line = without_trailing_blanks(line);
  if (line.ends_with(crontab_mark(root))) return true;
  // The line this tool printed before it installed its own.
  const std::string old_end = cron_text(" update " + shell_word(root) + " >" +
                                        shell_word(root + "/update.log") + " 2>&1");
  return line.ends_with(old_end) && line.find("talven-book") != std::string_view::npos;
}

// Calls `each` with every line of `text`, without its line feed.
template <typename Each>
void for_each_line(std::string_view text, Each each) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    each(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

bool has_control_byte(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20) return true;
  }
  return false;
}

// The crontab way of schedule_updates.
void schedule_in_crontab(System& system, const ScheduleRequest& request, ScheduleResult& result) {
  if (has_control_byte(request.tool) || has_control_byte(request.root)) {
    result.error = "a path with a control character cannot stand in a crontab line: " +
                   shell_word(request.tool) + " update " + shell_word(request.root);
    return;
  }
  result.cron_line = crontab_line(system, request);
  if (request.print) {
    result.way = ScheduleResult::Way::kPrinted;
    return;
  }
  std::string text;
  if (!read_crontab(system, request.crontab, &text, &result.error)) return;
  const std::string line = result.cron_line.substr(0, result.cron_line.size() - 1);
  for (const std::string& old : crontab_lines_of(text, request.root)) {
    if (old != line) result.cron_removed.push_back(old);
  }
  const std::string changed = crontab_with(text, request.root, result.cron_line);
  result.cron_kept = changed == text;
  if (!result.cron_kept && !write_crontab(system, request.crontab, changed, &result.error)) {
    return;
  }
  result.way = ScheduleResult::Way::kCron;
}

}  // namespace

std::string no_daily_runs_here(const ScheduleRequest& request) {
  const std::string_view words = system_words().no_daily_runs;
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i] == '%' && i + 1 < words.size() && (words[i + 1] == 't' || words[i + 1] == 'r')) {
      text += words[++i] == 't' ? request.tool : request.root;
    } else {
      text += words[i];
    }
  }
  return text;
}

bool is_package_installation(System& system, const std::string& root,
                             const PackagePlaces& places) {
  if (places.config.empty() ||
      std::none_of(places.timers.begin(), places.timers.end(),
                   [&system](const std::string& timer) { return system.exists(timer); })) {
    return false;
  }
  return system.same_file(places.config, joined(root, "talven.CFG"));
}

std::string unit_base_name(const std::string& root) {
  std::string path = lexically_normal(root);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::string escaped;
  if (path == "/") {
    escaped = "-";
  } else {
    size_t from = 0;
    while (from < path.size() && path[from] == '/') ++from;
    for (size_t i = from; i < path.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(path[i]);
      if (c == '/') {
        escaped += '-';
      } else if (is_ascii_alnum(static_cast<char>(c)) || c == ':' || c == '_' ||
                 (c == '.' && i != from)) {
        escaped += static_cast<char>(c);
      } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", c);
        escaped += hex;
      }
    }
  }
  std::string name = kUnitPrefix + escaped;
  if (name.size() + std::string_view(".service").size() < kUnitNameLimit) return name;
  return kUnitPrefix + name_hash(root);
}

std::string service_unit(const ScheduleRequest& request) {
  return "# Written by talven-book schedule: brings the talven callbook in\n"
         "# " + request.root + " up to date as its update.conf sets it (the source,\n"
         "# Canada's list).  A run that fails fails the unit, and journalctl says why.\n"
         "# talven-book schedule ROOT --off removes it.\n"
         "[Unit]\n"
         "Description=" + unit_text("Update the talven callbook in " + request.root, false) + "\n"
         "Documentation=man:talven-book(1)\n"
         "Wants=network-online.target\n"
         "After=network-online.target\n"
         "\n"
         "[Service]\n"
         "Type=oneshot\n"
         "ExecStart=" + unit_word(request.tool) + " update " + unit_word(request.root) + "\n"
         "Nice=10\n"
         "IOSchedulingClass=idle\n";
}

std::string timer_unit(const ScheduleRequest& request) {
  return "# Written by talven-book schedule: starts the update of the talven\n"
         "# callbook in " + request.root + " once a day, " + when_text(request.time) +
         ",\n"
         "# the time kept in its update.conf.\n"
         "[Unit]\n"
         "Description=" +
         unit_text("Daily update of the talven callbook in " + request.root, false) +
         "\n"
         "Documentation=man:talven-book(1)\n"
         "\n"
         "[Timer]\n"
         "OnCalendar=*-*-* " + two_digits(request.time.hour) + ":" +
         two_digits(request.time.minute) + ":00" + (request.time.utc ? " UTC" : "") +
         "\n"
         "Persistent=true\n"
         "\n"
         "[Install]\n"
         "WantedBy=timers.target\n";
}

std::string crontab_line(System& system, const ScheduleRequest& request) {
  const int utc_minute = request.time.hour * 60 + request.time.minute;
  const int at = request.time.utc ? system.local_minute_of_utc(utc_minute) : utc_minute;
  const std::string log = shell_word(request.root + "/update.log");
  return std::to_string(at % 60) + " " + std::to_string(at / 60) + " * * * " +
         cron_text(shell_word(request.tool) + " update " + shell_word(request.root) + " >" + log +
                   " 2>&1 || cat " + log) +
         crontab_mark(request.root) + "\n";
}

std::vector<std::string> crontab_lines_of(std::string_view text, const std::string& root) {
  std::vector<std::string> lines;
  for_each_line(text, [&](std::string_view line) {
    if (is_line_of(line, root)) lines.emplace_back(line);
  });
  return lines;
}

std::string crontab_with(std::string_view text, const std::string& root, std::string_view line) {
  std::string out;
  bool placed = false;
  for_each_line(text, [&](std::string_view each) {
    if (!is_line_of(each, root)) {
      out.append(each);
      out += '\n';
    } else if (!placed) {
      out.append(line);
      placed = true;
    }
  });
  if (!placed) out.append(line);
  return out;
}

bool read_crontab(System& system, const std::string& crontab, std::string* text,
                  std::string* error) {
  const std::vector<std::string> command = {crontab, "-l"};
  const ChildResult run = system.run_child_fed(command, "");
  if (run.started && run.status == 0) {
    *text = run.output;
    return true;
  }
  // A user without a crontab: "no crontab for USER", and a status that is
  // not 0.  Anything else is a failure, and nothing is written over a
  // crontab that could not be read.
  std::string said = run.errors;
  for (char& c : said) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (run.started && run.output.empty() && said.find("no crontab") != std::string::npos) {
    text->clear();
    return true;
  }
  *error = failed_text(command, run, run.started ? run.errors + run.output : run.output);
  return false;
}

bool write_crontab(System& system, const std::string& crontab, const std::string& text,
                   std::string* error) {
  const std::vector<std::string> command = {crontab, "-"};
  const ChildResult run = system.run_child_fed(command, text);
  if (run.started && run.status == 0) return true;
  *error = failed_text(command, run, run.started ? run.errors + run.output : run.output);
  return false;
}

ScheduleResult schedule_updates(System& system, const ScheduleRequest& request) {
  if (system.has_task_scheduler()) return schedule_task(system, request);
  ScheduleResult result;
  if (is_package_installation(system, request.root, request.package)) {
    result.way = ScheduleResult::Way::kPackage;
    result.timer = kPackageTimer;
    return result;
  }
  result.error = no_daily_runs_here(request);
  if (!result.error.empty()) return result;
  const UnitFiles units(request);
  if (request.print) {
    schedule_in_crontab(system, request, result);
    return result;
  }
  if (!user_manager_there(system, request)) {
    if (request.crontab.empty()) {
      result.way = ScheduleResult::Way::kNone;
    } else {
      schedule_in_crontab(system, request, result);
    }
    return result;
  }
  result.timer = units.timer_name;
  // A write of the units stopped between the two is put back first.
  if (system.is_directory(request.unit_dir)) {
    result.rolled_back = roll_back_stopped_writes(system, request.unit_dir);
  }
  PendingFiles pending(system);
  pending.plan_in(request.unit_dir);
  for (const auto& [path, text] :
       {std::pair{units.service, service_unit(request)}, std::pair{units.timer, timer_unit(request)}}) {
    PendingFile* file = pending.open(path, &result.error);
    if (file == nullptr) return result;
    PendingFiles::write(*file, text);
  }
  std::vector<std::string> errors;
  if (!pending.commit(errors)) {
    for (const std::string& error : errors) result.error += (result.error.empty() ? "" : "; ") + error;
    return result;
  }
  result.written = {units.service, units.timer};
  if (!run_systemctl(system, request, {"daemon-reload"}, &result.error) ||
      !run_systemctl(system, request, {"enable", "--now", units.timer_name.c_str()},
                     &result.error)) {
    return result;
  }
  result.way = ScheduleResult::Way::kSystemd;
  return result;
}

ScheduleResult unschedule_updates(System& system, const ScheduleRequest& request) {
  if (system.has_task_scheduler()) return unschedule_task(system, request);
  ScheduleResult result;
  if (is_package_installation(system, request.root, request.package)) {
    result.way = ScheduleResult::Way::kPackage;
    result.timer = kPackageTimer;
    return result;
  }
  result.error = no_daily_runs_here(request);
  if (!result.error.empty()) return result;
  const UnitFiles units(request);
  result.timer = units.timer_name;
  if (!request.unit_dir.empty() && system.is_directory(request.unit_dir)) {
    result.rolled_back = roll_back_stopped_writes(system, request.unit_dir);
  }
  const bool there = units.there(system, request);
  const bool manager = there && user_manager_there(system, request);
  if (manager && !run_systemctl(system, request, {"disable", "--now", units.timer_name.c_str()},
                                &result.error)) {
    return result;
  }
  result.stopped = manager;
  for (const std::string& path : {units.timer, units.service}) {
    if (!there) break;
    if (system.remove_entry(path)) {
      result.removed.push_back(path);
    } else if (errno != ENOENT) {
      result.error = "cannot remove " + path + ": " + error_text(errno);
      return result;
    }
  }
  if (manager && !run_systemctl(system, request, {"daemon-reload"}, &result.error)) {
    return result;
  }
  if (!request.crontab.empty()) {
    std::string text;
    if (!read_crontab(system, request.crontab, &text, &result.error)) return result;
    result.cron_removed = crontab_lines_of(text, request.root);
    if (!result.cron_removed.empty() &&
        !write_crontab(system, request.crontab, crontab_with(text, request.root, ""),
                       &result.error)) {
      result.cron_removed.clear();
      return result;
    }
  }
  result.way = ScheduleResult::Way::kOff;
  return result;
}

Scheduled scheduled_updates(System& system, const ScheduleRequest& request) {
  Scheduled scheduled;
  if (system.has_task_scheduler()) {
    const std::string name = task_name(request.root);
    const std::optional<bool> there = system.task_registered(name, &scheduled.task_error);
    if (there.value_or(false)) scheduled.task = name;
    return scheduled;
  }
  scheduled.package = is_package_installation(system, request.root, request.package);
  const UnitFiles units(request);
  if (!request.unit_dir.empty() && system.exists(units.timer)) scheduled.timer = units.timer_name;
  if (!request.crontab.empty()) {
    std::string text;
    if (read_crontab(system, request.crontab, &text, &scheduled.cron_error)) {
      scheduled.cron_lines = crontab_lines_of(text, request.root);
    }
  }
  return scheduled;
}

}  // namespace talven::tools
