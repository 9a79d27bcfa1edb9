#include "cli/schedule_command.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "cli/command.h"
#include "platform/config_places.h"
#include "setup/daily_task.h"
#include "setup/shell_word.h"
#include "system/paths.h"
#include "system/program_names.h"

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
    "source and the Canada setting stay there (talven-book settings changes\n"
    "them).  A run that fails fails the service, and journalctl --user -u\n"
    "talven-update-... says why.  A user's timer runs while the user is logged\n"
    "in; loginctl enable-linger lets it run at any time.\n"
    "\n"
    "Where there is no user manager but a crontab program, it installs one\n"
    "line in the user's crontab (crontab -l, then crontab -), keeping every\n"
    "other line there and replacing the one it installed before for ROOT,\n"
    "which the comment at its end names.  The line names the tool and ROOT by\n"
    "absolute paths, so cron's PATH does not matter, keeps the output of the\n"
    "last run in ROOT/update.log and prints it when the run fails, so that\n"
    "cron mails it.  --print prints the line instead and installs nothing.\n"
    "Where there is neither, nothing is scheduled, and schedule says what to\n"
    "install.\n"
    "\n"
    "The time of day is the installation's: --time, or the one kept in\n"
    "ROOT/update.conf, or else a moment picked from the two hours from\n"
    "10:00 UTC, early morning in the US, when the night's daily file should be\n"
    "there.  Once scheduled, the time is kept in ROOT/update.conf, so\n"
    "scheduling again keeps it.  The timer catches up a day missed while the\n"
    "machine was off.  Scheduling again replaces the units or the line.\n"
    "\n"
    "The Debian package's installation (the one /etc/talven/talven.CFG points\n"
    "at, where the package's timer is) is updated by the package's own timer:\n"
    "schedule says so, and changes nothing.\n"
    "\n"
    "On Windows, which has neither systemd nor cron, it registers a task of\n"
    "the user's own in the Task Scheduler instead, named after ROOT\n"
    "(talven-update-C-CALLS for C:\\CALLS), that runs talven-book update ROOT\n"
    "every day at the installation's time while the user is logged on, and\n"
    "catches up a run missed while the machine was off; no administrator is\n"
    "needed.  Scheduling again replaces the task; --off deletes it.\n";

constexpr const char* kScheduleExit =
    "Exit status: 0 when the timer is enabled or the crontab line installed\n"
    "(with --print: printed; with --off: whatever scheduled ROOT is gone), or\n"
    "ROOT is the package's installation; 1 when ROOT is not an installation,\n"
    "there is neither a user manager nor crontab, a unit, update.conf or the\n"
    "crontab could not be written, systemctl or crontab failed, with --off on\n"
    "the package's installation, or the Task Scheduler refused; 2 on a usage\n"
    "error.\n";

constexpr const char* kSettingsDescription =
    "Shows or changes what the daily update of ROOT takes and when it runs,\n"
    "as ROOT/update.conf keeps it: the source (the public download sites, or\n"
    "a mirror), whether Canada's list is taken too, the time of day and the\n"
    "encoding of the books' text.  Each option given changes its setting; the\n"
    "others, and every other line of the file, stay as they are.  The file is\n"
    "written whole beside the old one and renamed over it, or not at all when\n"
    "it holds the settings already.  When the time changes and the update of\n"
    "ROOT is scheduled (a timer or a crontab line of talven-book schedule), it\n"
    "is scheduled again at the new time.  Then, and without options, it shows\n"
    "the daily job as status does: the books, the source, the time and what\n"
    "runs it.\n"
    "\n"
    "The time of the Debian package's installation is its timer's, which\n"
    "sudo systemctl edit talven-update.timer sets; --time refuses it.\n";

constexpr const char* kSettingsExit =
    "Exit status: 0 when the settings are as asked (and, where the time\n"
    "changed, scheduled again); 1 when ROOT is not a directory, update.conf\n"
    "cannot be read or written, scheduling again failed, or --time is given\n"
    "for the package's installation; 2 on a usage error.\n";

const char* read_environment(const char* name) { return std::getenv(name); }

// The user's unit directory: "systemd/user" beside the user's default
// directory of the configuration, in the user's configuration home.
std::string user_unit_dir() {
  const std::string talven_dir = tool_name(default_config_dirs(read_environment).user);
  if (talven_dir.empty()) return std::string();
  return joined(joined(parent_path(talven_dir), "systemd"), "user");
}

PackagePlaces package_places() {
  PackagePlaces places;
  const std::string system = tool_name(default_config_dirs(read_environment).system);
  if (!system.empty()) places.config = joined(system, "talven.CFG");
  for (const char* dir : {"/lib/systemd/system/", "/usr/lib/systemd/system/"}) {
    places.timers.push_back(std::string(dir) + kPackageTimer);
  }
  return places;
}

std::string source_text(const UpdateSettings& settings) {
  if (settings.uls_base == kUlsBase) return "the public download sites";
  return "the mirror " + settings.uls_base;
}

std::string when_text(DailyTime time) {
  return daily_time_text(time) + (time.utc ? "" : " local time");
}

std::string indented(const std::string& line) {
  return "  " + (line.ends_with('\n') ? line.substr(0, line.size() - 1) : line);
}

// The way a user has of scheduling where schedule found none.
std::string nothing_to_schedule(const ScheduleRequest& request) {
  const std::string root = shell_word(request.root);
  return "not scheduled: " +
         std::string(request.unit_dir.empty()
                         ? "neither XDG_CONFIG_HOME nor HOME names a home for systemd's user units"
                         : "there is no systemd user manager to ask (systemctl --user)") +
         ", and no crontab program along PATH.  Install cron (on Debian: sudo apt install "
         "cron), or run it in a systemd user session (a login, or loginctl enable-linger), then "
         "talven-book schedule " + root + " again; talven-book schedule " + root +
         " --print prints a crontab line to add by hand";
}

}  // namespace

const char* const kTimeHelp =
    "the time of day to update at: HH:MM local time, or \"HH:MM UTC\"; kept in "
    "ROOT/update.conf (without it, the time kept there, or else one picked from the two "
    "hours from 10:00 UTC)";

std::optional<DailyTime> time_option(const std::string& value, std::string* error) {
  std::optional<DailyTime> time = parse_daily_time(value);
  if (!time) *error = "--time takes a time of day as HH:MM (00:00 to 23:59) or \"HH:MM UTC\"";
  return time;
}

std::optional<DailyJob> daily_job(System& system, const std::string& root,
                                  std::optional<DailyTime> time, std::string* error) {
  DailyJob job;
  job.settings.root = root;
  if (!read_update_settings(system, job.settings, error)) return std::nullopt;
  ScheduleRequest& request = job.request;
  request.tool = tool_path();
  request.root = root;
  if (time) {
    request.time = *time;
  } else if (job.settings.time) {
    request.time = *job.settings.time;
  } else {
    std::mt19937 random(std::random_device{}());
    request.time = default_daily_time(std::uniform_int_distribution<int>(0, 119)(random));
  }
  job.time_kept = job.settings.time && *job.settings.time == request.time;
  request.unit_dir = user_unit_dir();
  const char* systemctl = std::getenv("TALVEN_SYSTEMCTL");
  request.systemctl = {systemctl != nullptr && systemctl[0] != '\0' ? systemctl : "systemctl"};
  request.crontab = system.find_program("crontab");
  request.package = package_places();
  return job;
}

void print_settings_changes(const std::string& root, const SettingsWrite& write) {
  const std::string path = root + "/" + kUpdateSettingsFile;
  if (write.changed.empty()) {
    std::printf("%s holds these settings already\n", path.c_str());
    return;
  }
  std::printf("%s %s:", write.created ? "wrote" : "changed", path.c_str());
  for (size_t i = 0; i < write.changed.size(); ++i) {
    const ChangedSetting& c = write.changed[i];
    const std::string after = c.after.empty() ? "(none: the public download sites)" : c.after;
    std::printf("%s %s = %s", i == 0 ? "" : ",", c.key.c_str(), after.c_str());
    if (!write.created) std::printf(" (was %s)", c.before.empty() ? "not set" : c.before.c_str());
  }
  std::printf("\n");
}

int schedule_and_say(System& system, const char* subcommand, const DailyJob& job, bool off) {
  const ScheduleRequest& request = job.request;
  const ScheduleResult result =
      off ? unschedule_updates(system, request) : schedule_updates(system, request);
  for (const std::string& message : result.rolled_back) failure(subcommand, message);
  const std::string root = shell_word(request.root);
  using Way = ScheduleResult::Way;
  switch (result.way) {
    case Way::kFailed:
      return failure(subcommand, result.error);
    case Way::kNone:
      return failure(subcommand, nothing_to_schedule(request));
    case Way::kPackage:
      if (off) {
        return failure(subcommand,
                       request.root + " is the Debian package's installation, which the "
                       "package's timer " + result.timer + " updates; sudo systemctl disable "
                       "--now " + result.timer + " stops it");
      }
      std::printf("%s is the Debian package's installation: the package's timer %s updates it "
                  "every day as the user talven, so there is nothing to schedule (systemctl "
                  "list-timers %s shows its next run; sudo systemctl edit %s sets another "
                  "time)\n",
                  request.root.c_str(), result.timer.c_str(), result.timer.c_str(),
                  result.timer.c_str());
      return kToolOk;
    case Way::kOff:
      for (const std::string& path : result.removed) std::printf("removed %s\n", path.c_str());
      if (result.stopped) std::printf("stopped and disabled %s\n", result.timer.c_str());
      for (const std::string& line : result.cron_removed) {
        std::printf("removed this line from your crontab:\n%s\n", indented(line).c_str());
      }
      if (result.removed.empty() && result.cron_removed.empty()) {
        std::printf("nothing updated %s every day: no timer of it was there%s\n", root.c_str(),
                    request.crontab.empty() ? " (and there is no crontab program here)"
                                            : ", and your crontab has no line of it");
      }
      return kToolOk;
    case Way::kTask:
      if (off) {
        if (result.removed.empty()) {
          std::printf("nothing updated %s every day: no task of it was registered\n",
                      root.c_str());
        } else {
          std::printf("deleted the task %s\n", result.timer.c_str());
        }
        return kToolOk;
      }
      std::printf("registered the task %s with the Task Scheduler: talven-book update %s runs "
                  "every day, at %s\n",
                  result.timer.c_str(), root.c_str(), when_text(request.time).c_str());
      std::printf("See what it did:  talven-book status %s\n", root.c_str());
      break;
    case Way::kSystemd:
      for (const std::string& path : result.written) std::printf("wrote %s\n", path.c_str());
      std::printf("enabled %s: talven-book update %s runs every day, at %s\n",
                  result.timer.c_str(), root.c_str(), when_text(request.time).c_str());
      std::printf("See what it did:  journalctl --user -u %s\n",
                  shell_word(result.timer.substr(0, result.timer.size() - 6)).c_str());
      break;
    case Way::kCron:
      if (result.cron_kept) {
        std::printf("your crontab has the line of %s already:\n", root.c_str());
      } else {
        std::printf("installed this line in your crontab (crontab -l shows it):\n");
      }
      std::printf("%s\n", indented(result.cron_line).c_str());
      for (const std::string& line : result.cron_removed) {
        std::printf("in place of:\n%s\n", indented(line).c_str());
      }
      std::printf("talven-book update %s runs every day, at %s; cron mails the output of a run "
                  "that fails, and %s/update.log keeps the last run's\n",
                  root.c_str(), when_text(request.time).c_str(), request.root.c_str());
      break;
    case Way::kPrinted:
      if (system.has_task_scheduler()) {
        std::printf("register this task with schtasks /Create /TN %s /XML FILE, the definition "
                    "saved as FILE (nothing was registered):\n%s",
                    result.timer.c_str(), result.cron_line.c_str());
        break;
      }
      std::printf("add this line with crontab -e (nothing was installed):\n%s",
                  result.cron_line.c_str());
      break;
  }
  if (job.time_kept) return kToolOk;
  SettingsChange change;
  change.time = request.time;
  const SettingsWrite write = change_update_settings(system, request.root, change);
  if (!write.ok) {
    return failure(subcommand, "scheduled, but the time could not be kept for the next "
                               "schedule: " + write.error);
  }
  print_settings_changes(request.root, write);
  return kToolOk;
}

std::vector<std::pair<std::string, std::string>> daily_job_lines(System& system,
                                                                 const DailyJob& job) {
  std::vector<std::pair<std::string, std::string>> lines;
  const UpdateSettings& settings = job.settings;
  const std::string root = shell_word(job.request.root);
  lines.emplace_back("books", settings.canada ? "the US callbook and the Canada book"
                                              : "the US callbook");
  lines.emplace_back("source", source_text(settings));
  const Scheduled scheduled = scheduled_updates(system, job.request);
  if (scheduled.package) {
    lines.emplace_back("time", "as the package's " + std::string(kPackageTimer) +
                                   " sets it (sudo systemctl edit " + kPackageTimer + ")");
    lines.emplace_back("run by", "the package's " + std::string(kPackageTimer) +
                                     ", as the user talven");
    return lines;
  }
  // Where the tool schedules nothing (Windows), what to do instead.
  const std::string elsewhere = no_daily_runs_here(job.request);
  lines.emplace_back("time", job.time_kept         ? "every day at " + when_text(job.request.time)
                             : !elsewhere.empty() ? "not chosen yet"
                                                  : "not chosen yet (talven-book schedule " + root +
                                                        " picks one from 10:00 to 11:59 UTC)");
  if (!scheduled.task.empty()) {
    lines.emplace_back("run by", scheduled.task + ", a task of the Task Scheduler");
  }
  if (!scheduled.timer.empty()) {
    lines.emplace_back("run by", scheduled.timer + ", a systemd user timer (journalctl --user -u " +
                                     shell_word(scheduled.timer.substr(0, scheduled.timer.size() - 6)) +
                                     ")");
  }
  for (const std::string& line : scheduled.cron_lines) {
    lines.emplace_back(lines.back().first == "run by" ? "" : "run by",
                       "a line of your crontab: " + line);
  }
  if (!scheduled.task_error.empty()) {
    lines.emplace_back("run by", scheduled.task_error);
  } else if (!scheduled.cron_error.empty()) {
    lines.emplace_back(lines.back().first == "run by" ? "" : "run by",
                       "your crontab could not be read: " + scheduled.cron_error);
  } else if (!scheduled.any()) {
    lines.emplace_back("run by", "nothing: " + (elsewhere.empty() ? "talven-book schedule " +
                                                                        root + " sets it up"
                                                                  : elsewhere));
  }
  return lines;
}

std::vector<std::string> stale_schedule_lines(System& system, const std::string& moved_from) {
  std::vector<std::string> lines;
  std::string error;
  const std::optional<DailyJob> job = daily_job(system, moved_from, std::nullopt, &error);
  if (!job) return lines;
  const Scheduled scheduled = scheduled_updates(system, job->request);
  const std::string off =
      ", and fails there: talven-book schedule " + shell_word(moved_from) + " --off removes it";
  for (const std::string& name : {scheduled.timer, scheduled.task}) {
    if (!name.empty()) {
      lines.push_back(name + " still updates " + moved_from + ", where the installation was" +
                      off);
    }
  }
  for (const std::string& line : scheduled.cron_lines) {
    lines.push_back("your crontab's line\n" + indented(line) + "\nstill updates " + moved_from +
                    ", where the installation was" + off);
  }
  return lines;
}

int run_schedule(System& system, const Args& args) {
  std::optional<DailyTime> time;
  bool off = false;
  bool print = false;
  const Command command{
      "schedule",
      {"ROOT [--time] [--print]", "ROOT --off"},
      kScheduleDescription,
      {{"time", "HH:MM", kTimeHelp,
        [&time](const std::string& value) {
          std::string error;
          time = time_option(value, &error);
          return error;
        }},
       flag_option("print", "print the crontab line to add by hand, and install nothing", print),
       flag_option("off",
                   "stop and disable the timer of ROOT and remove its units, and take its line "
                   "out of the crontab",
                   off)},
      "",
      kScheduleExit};
  int status;
  const std::optional<std::string> given_root = parse_root_command(command, args, status);
  if (!given_root) return status;
  if (off && (time || print)) return usage_error(command, "--off takes no --time or --print");
  std::string root = lexically_normal(system.absolute(*given_root));
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  if (!off && !system.is_directory(root)) {
    return failure(command.name, root + " is not a directory; make the installation first "
                                        "(talven-book init ROOT --call CALL --update)");
  }
  std::string error;
  std::optional<DailyJob> job = daily_job(system, root, time, &error);
  if (!job) return failure(command.name, error);
  job->request.print = print;
  return schedule_and_say(system, command.name, *job, off);
}

int run_settings(System& system, const Args& args) {
  SettingsChange change;
  const Command command{
      "settings",
      {"ROOT [--source] [--canada] [--time] [--text-encoding]"},
      kSettingsDescription,
      {{"source", "URL",
        "take the files from this mirror, as update --source does; \"default\" for the "
        "public download sites",
        [&change](const std::string& value) {
          if (value == "default") {
            change.source = "";
            return std::string();
          }
          UpdateSettings scratch;
          std::string error;
          if (!set_update_source(scratch, value, &error)) return error;
          change.source = scratch.uls_base;
          return std::string();
        }},
       {"canada", "yes|no", "take Canada's list too, or not",
        [&change](const std::string& value) {
          if (value != "yes" && value != "no") return std::string("--canada takes yes or no");
          change.canada = value == "yes";
          return std::string();
        }},
       {"time", "HH:MM", kTimeHelp,
        [&change](const std::string& value) {
          std::string error;
          change.time = time_option(value, &error);
          return error;
        }},
       book_text_option(change.text_encoding,
                        "for the daily update's imports; when it was never set, the "
                        "system's (" +
                            std::string(text_encoding_name(default_text_encoding())) +
                            " here)")},
      "",
      kSettingsExit};
  int status;
  const std::optional<std::string> given_root = parse_root_command(command, args, status);
  if (!given_root) return status;
  std::string root = lexically_normal(system.absolute(*given_root));
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  if (!system.is_directory(root)) {
    return failure(command.name, root + " is not a directory; make the installation first "
                                        "(talven-book init ROOT --call CALL)");
  }
  finish_stopped_writes(system, command.name, root);
  std::string error;
  std::optional<DailyJob> job = daily_job(system, root, std::nullopt, &error);
  if (!job) return failure(command.name, error + "; mend the line (or remove the file) first");
  const bool given = change.source || change.canada || change.time || change.text_encoding;
  if (change.time && is_package_installation(system, root, job->request.package)) {
    return failure(command.name,
                   root + " is the Debian package's installation, whose time is its timer's: "
                   "sudo systemctl edit " + kPackageTimer + " sets another (an empty "
                   "OnCalendar= line, then the new one); nothing was changed");
  }
  status = kToolOk;
  if (given) {
    const SettingsWrite write = change_update_settings(system, root, change);
    if (!write.ok) return failure(command.name, write.error);
    print_settings_changes(root, write);
    const bool time_changed = std::any_of(write.changed.begin(), write.changed.end(),
                                          [](const ChangedSetting& c) { return c.key == "time"; });
    job = daily_job(system, root, std::nullopt, &error);
    if (!job) return failure(command.name, error);
    if (time_changed) {
      const Scheduled scheduled = scheduled_updates(system, job->request);
      if (!scheduled.timer.empty() || !scheduled.cron_lines.empty()) {
        status = schedule_and_say(system, command.name, *job, false);
      }
    }
  }
  std::printf("Daily update\n");
  for (const auto& [label, text] : daily_job_lines(system, *job)) {
    std::printf("  %-17s%s\n", label.c_str(), text.c_str());
  }
  return status;
}

}  // namespace talven::tools
