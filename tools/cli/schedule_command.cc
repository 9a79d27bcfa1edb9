#include "cli/schedule_command.h"

#include <cstdio>
#include <cstdlib>
#include <random>

#include "cli/command.h"
#include "platform/config_places.h"
#include "platform/self_path.h"
#include "setup/shell_word.h"
#include "system/paths.h"
#include "update/update.h"

namespace talven::tools {

namespace {


constexpr const char* kScheduleDescription =
    "Updates the installation in ROOT every day by itself, without root.\n"
    "\n"
    "Where the user has a systemd user manager (systemctl --user), it writes a\n"
    "timer and a service for ROOT into ~/.config/systemd/user (or\n"
    "$XDG_CONFIG_HOME/systemd/user), named after ROOT as systemd escapes a\n"
    "path (talven-update-home-me-calls.timer for /home/me/calls), and enables\n"
    "the timer at once.  The service runs talven-book update ROOT, both named\n"
    "by absolute paths; update reads ROOT/update.conf at every run, so the\n"
    "source and the Canada setting stay there.  The timer fires every day at\n"
    "a random moment of the two hours from 10:00 UTC, early morning in the US,\n"
    "when the night's daily file should be there, or at --time, and catches\n"
    "up a day missed while the machine was off.  A user's timer runs while\n"
    "the user is logged in; loginctl enable-linger lets it run at any time.\n"
    "Scheduling again replaces the units.\n"
    "\n"
    "Where there is no user manager, it writes nothing and prints the line to\n"
    "add with crontab -e: it names the tool and ROOT by absolute paths, so\n"
    "cron's PATH does not matter, runs at --time or at a local time picked\n"
    "from the two hours after 10:00 UTC, and keeps the output of the last run\n"
    "in ROOT/update.log.\n"
    "\n"
    "On Windows, which has neither, it writes nothing and fails, naming the\n"
    "command that a daily task of the Task Scheduler is to run.\n";

constexpr const char* kScheduleExit =
    "Exit status: 0 when the timer is enabled (or, with --off, gone) or the\n"
    "crontab line is printed, 1 when ROOT is not an installation, a unit\n"
    "could not be written or removed, systemctl failed or the system has\n"
    "neither (Windows), 2 on a usage error.\n";

const char* read_environment(const char* name) { return std::getenv(name); }

// The user's unit directory: "systemd/user" beside the user's default
// directory of the configuration, in the user's configuration home.
std::string user_unit_dir() {
  const std::string talven_dir = default_config_dirs(read_environment).user;
  if (talven_dir.empty()) return std::string();
  return joined(joined(parent_path(talven_dir), "systemd"), "user");
}

std::string source_text(const UpdateSettings& settings) {
  const std::string canada = settings.canada ? ", Canada's list too" : "";
  if (settings.uls_base == kUlsBase) return "the public download sites" + canada;
  return "the mirror " + settings.uls_base + canada;
}

}  // namespace

const char* const kTimeHelp =
    "the local time of day to update at, instead of a random moment of the "
    "two hours from 10:00 UTC";

std::optional<ScheduleRequest> schedule_request(System& system, const std::string& root,
                                                std::optional<DailyTime> time,
                                                std::string* error) {
  UpdateSettings settings;
  settings.root = root;
  if (!read_update_settings(system, settings, error)) return std::nullopt;
  ScheduleRequest request;
  request.tool = program_path(nullptr);
  request.root = root;
  request.source = source_text(settings);
  request.time = time;
  request.unit_dir = user_unit_dir();
  const char* systemctl = std::getenv("TALVEN_SYSTEMCTL");
  request.systemctl = {systemctl != nullptr && systemctl[0] != '\0' ? systemctl : "systemctl"};
  std::mt19937 random(std::random_device{}());
  request.cron_minute =
      system.local_minute_of_utc(10 * 60 + std::uniform_int_distribution<int>(0, 119)(random));
  return request;
}

std::string scheduled_timer(System& system, const std::string& root) {
  const std::string dir = user_unit_dir();
  const std::string timer = unit_base_name(root) + ".timer";
  return !dir.empty() && system.exists(dir + "/" + timer) ? timer : std::string();
}

int schedule_and_say(System& system, const char* subcommand, const ScheduleRequest& request,
                     bool off) {
  const ScheduleResult result =
      off ? unschedule_updates(system, request) : schedule_updates(system, request);
  for (const std::string& message : result.rolled_back) failure(subcommand, message);
  if (result.way == ScheduleResult::Way::kFailed) return failure(subcommand, result.error);
  for (const std::string& path : result.written) std::printf("wrote %s\n", path.c_str());
  for (const std::string& path : result.removed) std::printf("removed %s\n", path.c_str());
  if (result.way == ScheduleResult::Way::kSystemd) {
    if (!off) {
      const std::string when =
          request.time ? "at " + daily_time_text(*request.time) + " local time"
                       : "at a random moment of the two hours from 10:00 UTC";
      std::printf("enabled %s: talven-book update %s runs every day, %s\n",
                  result.timer.c_str(), shell_word(request.root).c_str(), when.c_str());
      std::printf("See what it did:  journalctl --user -u %s\n",
                  shell_word(result.timer.substr(0, result.timer.size() - 6)).c_str());
    } else if (result.removed.empty()) {
      std::printf("no timer of %s was there\n", shell_word(request.root).c_str());
    } else {
      std::printf("stopped and disabled %s\n", result.timer.c_str());
    }
    return kToolOk;
  }
  const char* why = request.unit_dir.empty() ? "neither XDG_CONFIG_HOME nor HOME names a home"
                                             : "there is no systemd user manager to ask";
  if (off) {
    std::printf("%s; if your crontab (crontab -e) has a line that runs\n  %s update %s\n"
                "remove it\n",
                why, shell_word(request.tool).c_str(), shell_word(request.root).c_str());
  } else {
    std::printf("%s, so add this line with crontab -e:\n%s", why, result.cron_line.c_str());
  }
  return kToolOk;
}

int run_schedule(System& system, const Args& args) {
  std::optional<DailyTime> time;
  bool off = false;
  const Command command{
      "schedule",
      {"ROOT [--time]", "ROOT --off"},
      kScheduleDescription,
      {{"time", "HH:MM", kTimeHelp,
        [&time](const std::string& value) {
          time = parse_daily_time(value);
          return time ? std::string() : "--time takes a time of day as HH:MM (00:00 to 23:59)";
        }},
       flag_option("off", "stop and disable the timer and remove its units", off)},
      "",
      kScheduleExit};
  int status;
  const std::optional<std::string> given_root = parse_root_command(command, args, status);
  if (!given_root) return status;
  if (off && time) return usage_error(command, "--off takes no --time");
  const std::string root = lexically_normal(system.absolute(*given_root));
  if (!off && !system.is_directory(root)) {
    return failure(command.name, root + " is not a directory; make the installation first "
                                        "(talven-book init ROOT --call CALL --update)");
  }
  std::string error;
  const std::optional<ScheduleRequest> request =
      schedule_request(system,
                       root.size() > 1 && root.back() == '/' ? root.substr(0, root.size() - 1)
                                                             : root,
                       time, &error);
  if (!request) return failure(command.name, error);
  return schedule_and_say(system, command.name, *request, off);
}

}  // namespace talven::tools
