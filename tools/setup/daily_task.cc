#include "setup/daily_task.h"

#include <cstdio>

#include "base/ascii.h"
#include "system/paths.h"

namespace talven::tools {

namespace {

constexpr const char* kTaskPrefix = "talven-update-";
constexpr size_t kTaskNameLimit = 200;

// `text` as XML character data or an attribute's value.
std::string xml_text(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c; break;
    }
  }
  return out;
}

// `arg` as one argument of a Windows command line, as the C library splits
// it back: as it is without blanks or quotes, else in double quotes, each
// quote escaped and the backslashes before a quote (and before the closing
// one) doubled.
std::string command_line_word(std::string_view arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string_view::npos) {
    return std::string(arg);
  }
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, '\\');
  return out + "\"";
}

std::string two_digits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

}  // namespace

std::string task_name(const std::string& root) {
  std::string path = lexically_normal(root);
  size_t from = 0;
  std::string escaped;
  if (path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':') {
    escaped += path[0];
    from = 2;
  }
  size_t end = path.size();
  while (end > from + 1 && (path[end - 1] == '\\' || path[end - 1] == '/')) --end;
  for (size_t i = from; i < end; ++i) {
    const unsigned char c = static_cast<unsigned char>(path[i]);
    if (c == '\\' || c == '/') {
      escaped += '-';
    } else if (c >= 0x80 || is_ascii_alnum(static_cast<char>(c)) || c == '.' || c == ' ') {
      escaped += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "_%02x", c);
      escaped += hex;
    }
  }
  const std::string name = kTaskPrefix + escaped;
  if (name.size() <= kTaskNameLimit) return name;
  return kTaskPrefix + name_hash(root);
}

std::string task_definition(const ScheduleRequest& request) {
  // A day long gone as the first day: the trigger fires every day from
  // then on, at the installation's time; one with "Z" is UTC, one without
  // it local time.
  const std::string start = "2024-01-01T" + two_digits(request.time.hour) + ":" +
                            two_digits(request.time.minute) + ":00" +
                            (request.time.utc ? "Z" : "");
  const std::string when =
      "at " + daily_time_text(request.time) + (request.time.utc ? "" : " local time");
  const std::string root = xml_text(request.root);
  // No comment: ROOT may hold "--", which no XML comment may.
  return "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
         "<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\n"
         "  <RegistrationInfo>\n"
         "    <Source>talven-book</Source>\n"
         "    <Description>Updates the talven callbook in " + root + " every day " + when +
         ", from where its update.conf says; written by talven-book schedule, and removed by "
         "talven-book schedule ROOT --off.</Description>\n"
         "  </RegistrationInfo>\n"
         "  <Triggers>\n"
         "    <CalendarTrigger>\n"
         "      <StartBoundary>" + start + "</StartBoundary>\n"
         "      <ScheduleByDay>\n"
         "        <DaysInterval>1</DaysInterval>\n"
         "      </ScheduleByDay>\n"
         "    </CalendarTrigger>\n"
         "  </Triggers>\n"
         "  <Principals>\n"
         "    <Principal id=\"Author\">\n"
         "      <LogonType>InteractiveToken</LogonType>\n"
         "      <RunLevel>LeastPrivilege</RunLevel>\n"
         "    </Principal>\n"
         "  </Principals>\n"
         "  <Settings>\n"
         "    <MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>\n"
         "    <DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>\n"
         "    <StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>\n"
         "    <StartWhenAvailable>true</StartWhenAvailable>\n"
         "    <RunOnlyIfNetworkAvailable>true</RunOnlyIfNetworkAvailable>\n"
         "    <ExecutionTimeLimit>PT6H</ExecutionTimeLimit>\n"
         "    <Priority>7</Priority>\n"
         "  </Settings>\n"
         "  <Actions Context=\"Author\">\n"
         "    <Exec>\n"
         "      <Command>" + xml_text(request.tool) + "</Command>\n"
         "      <Arguments>update " + xml_text(command_line_word(request.root)) +
         "</Arguments>\n"
         "      <WorkingDirectory>" + root + "</WorkingDirectory>\n"
         "    </Exec>\n"
         "  </Actions>\n"
         "</Task>\n";
}

ScheduleResult schedule_task(System& system, const ScheduleRequest& request) {
  ScheduleResult result;
  result.timer = task_name(request.root);
  if (request.print) {
    // The definition to register by hand; nothing is registered.
    result.way = ScheduleResult::Way::kPrinted;
    result.cron_line = task_definition(request);
    return result;
  }
  if (system.register_task(result.timer, task_definition(request), &result.error)) {
    result.way = ScheduleResult::Way::kTask;
    result.error.clear();
  }
  return result;
}

ScheduleResult unschedule_task(System& system, const ScheduleRequest& request) {
  ScheduleResult result;
  result.timer = task_name(request.root);
  bool deleted = false;
  if (system.delete_task(result.timer, &deleted, &result.error)) {
    result.way = ScheduleResult::Way::kTask;
    result.error.clear();
    if (deleted) result.removed.push_back(result.timer);
  }
  return result;
}

}  // namespace talven::tools
