#include "setup/schedule.h"

#include <cinttypes>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/ascii.h"
#include "commit/pending_files.h"
#include "commit/switch_plan.h"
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

std::string when_text(const ScheduleRequest& request) {
  if (!request.time) return "at a random moment of the two hours from 10:00 UTC";
  return "at " + daily_time_text(*request.time) + " local time";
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
  for (const std::string& word : command) text += (text.empty() ? "" : " ") + shell_word(word);
  return text;
}

// Runs a systemctl command; false with `error` set when it fails.
bool run_systemctl(System& system, const ScheduleRequest& request,
                   std::initializer_list<const char*> words, std::string* error) {
  const std::vector<std::string> command = systemctl(request, words);
  const ChildResult run = system.run_child(command);
  if (run.started && run.status == 0) return true;
  std::string said = run.output;
  while (!said.empty() && said.back() == '\n') said.pop_back();
  *error = command_text(command) + (run.started ? " failed" : " could not run") +
           (said.empty() ? std::string() : ": " + said);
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
};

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

std::optional<DailyTime> parse_daily_time(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon > 2 ||
      text.size() != colon + 3) {
    return std::nullopt;
  }
  int parts[2] = {0, 0};
  for (size_t i = 0; i < text.size(); ++i) {
    if (i == colon) continue;
    if (!is_ascii_digit(text[i])) return std::nullopt;
    int& part = parts[i < colon ? 0 : 1];
    part = part * 10 + (text[i] - '0');
  }
  if (parts[0] > 23 || parts[1] > 59) return std::nullopt;
  return DailyTime{parts[0], parts[1]};
}

std::string daily_time_text(DailyTime time) {
  return two_digits(time.hour) + ":" + two_digits(time.minute);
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
  // FNV-1a over ROOT's bytes.
  uint64_t hash = 14695981039346656037ull;
  for (char c : root) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char hex[24];
  std::snprintf(hex, sizeof hex, "%016" PRIx64, hash);
  return kUnitPrefix + std::string(hex);
}

std::string service_unit(const ScheduleRequest& request) {
  return "# Written by talven-book schedule: brings the talven callbook in\n"
         "# " + request.root + " up to date from " + request.source + ",\n"
         "# as set in its update.conf.  talven-book schedule ROOT --off removes it.\n"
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
  std::string text =
      "# Written by talven-book schedule: starts the update of the talven\n"
      "# callbook in " + request.root + " once a day, " + when_text(request) + ".\n"
      "[Unit]\n"
      "Description=" + unit_text("Daily update of the talven callbook in " + request.root, false) +
      "\n"
      "Documentation=man:talven-book(1)\n"
      "\n"
      "[Timer]\n";
  if (request.time) {
    text += "OnCalendar=*-*-* " + daily_time_text(*request.time) + ":00\n";
  } else {
    text += "OnCalendar=*-*-* 10:00:00 UTC\nRandomizedDelaySec=2h\n";
  }
  return text +
         "Persistent=true\n"
         "\n"
         "[Install]\n"
         "WantedBy=timers.target\n";
}

std::string crontab_line(const ScheduleRequest& request) {
  const int hour = request.time ? request.time->hour : request.cron_minute / 60;
  const int minute = request.time ? request.time->minute : request.cron_minute % 60;
  const std::string log = request.root + "/update.log";
  return std::to_string(minute) + " " + std::to_string(hour) + " * * * " +
         cron_text(shell_word(request.tool) + " update " + shell_word(request.root) + " >" +
                   shell_word(log) + " 2>&1") +
         "\n";
}

ScheduleResult schedule_updates(System& system, const ScheduleRequest& request) {
  ScheduleResult result;
  result.error = no_daily_runs_here(request);
  if (!result.error.empty()) return result;
  const UnitFiles units(request);
  result.timer = units.timer_name;
  if (!user_manager_there(system, request)) {
    result.way = ScheduleResult::Way::kCron;
    result.cron_line = crontab_line(request);
    return result;
  }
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
  ScheduleResult result;
  result.error = no_daily_runs_here(request);
  if (!result.error.empty()) return result;
  const UnitFiles units(request);
  result.timer = units.timer_name;
  if (!request.unit_dir.empty() && system.is_directory(request.unit_dir)) {
    result.rolled_back = roll_back_stopped_writes(system, request.unit_dir);
  }
  const bool manager = user_manager_there(system, request);
  const bool there = !request.unit_dir.empty() &&
                     (system.exists(units.timer) || system.exists(units.service));
  if (manager && there &&
      !run_systemctl(system, request, {"disable", "--now", units.timer_name.c_str()},
                     &result.error)) {
    return result;
  }
  for (const std::string& path : {units.timer, units.service}) {
    if (!there) break;
    if (system.remove_entry(path)) {
      result.removed.push_back(path);
    } else if (errno != ENOENT) {
      result.error = "cannot remove " + path + ": " + std::strerror(errno);
      return result;
    }
  }
  if (manager && there && !run_systemctl(system, request, {"daemon-reload"}, &result.error)) {
    return result;
  }
  result.way = manager ? ScheduleResult::Way::kSystemd : ScheduleResult::Way::kCron;
  if (!manager) result.cron_line = crontab_line(request);
  return result;
}

}  // namespace talven::tools
