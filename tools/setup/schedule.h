// Updating an installation every day by itself: `talven-book schedule`
// and `init --update`.
//
// Where the user has a systemd user manager, a timer and a service in the
// user's unit directory ($XDG_CONFIG_HOME/systemd/user, or
// ~/.config/systemd/user) start `talven-book update ROOT` once a day, and
// are enabled at once; no root is needed.  A run that fails fails its
// service, and what it said is in the user's journal.  Where there is none
// but a crontab program, one line of the user's crontab does the same: it
// is installed with `crontab -` beside every other line there (and in
// place of an earlier one for the same ROOT, which it names in a comment
// at its end, so it is found again), and keeps the run's output in
// ROOT/update.log, printing it only when the run fails, so that cron mails
// it.  Where there is neither, nothing is scheduled.  Both name the tool
// and ROOT by absolute paths, so they do not depend on PATH (cron's lacks
// ~/.local/bin), and `update` reads ROOT/update.conf at every run, so the
// source and the Canada setting stay in that one file.
//
// The time of day is the installation's: ROOT/update.conf keeps it, as
// "time = 06:30" (local time) or, by default, a moment picked once from
// the two hours from 10:00 UTC, early morning in the US, when the night's
// daily file should be there, so that not every installation asks at
// once.  A day missed while the machine was off is caught up at the next
// start (systemd; cron skips it).
//
// Each installation has units of its own, named after ROOT as systemd
// names a path (/home/me/calls gives talven-update-home-me-calls.timer),
// so several can be scheduled side by side.
//
// The Debian package's installation is updated by the package's own
// system timer; it is told apart (is_package_installation), and nothing
// is scheduled for it.
#ifndef TALVEN_TOOLS_SETUP_SCHEDULE_H_
#define TALVEN_TOOLS_SETUP_SCHEDULE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/daily_time.h"
#include "system/system.h"

namespace talven::tools {

// The Debian package's timer, which updates the package's installation.
inline constexpr const char* kPackageTimer = "talven-update.timer";

// Where the Debian package's installation is told by.
struct PackagePlaces {
  // The system's default configuration file (/etc/talven/talven.CFG),
  // which the package points at its installation; "" where the system
  // has none.
  std::string config;
  // Where the package's timer unit may be (/lib/systemd/system/... and
  // /usr/lib/systemd/system/...).
  std::vector<std::string> timers;
};

// True when `root` is the package's installation: a timer of the package
// is there, and the system's default configuration is ROOT/talven.CFG
// (the same file, through its link).
bool is_package_installation(System& system, const std::string& root,
                             const PackagePlaces& places);

struct ScheduleRequest {
  std::string tool;    // talven-book, an absolute path
  std::string root;    // the installation, an absolute path
  DailyTime time;      // the installation's time of day
  // The user's unit directory; "" when the environment names none (no
  // home), so no timer can be written.
  std::string unit_dir;
  // The command that runs systemctl (systemctl, or a test's stand-in).
  std::vector<std::string> systemctl;
  // The crontab program, as find_program found it; "" where there is none.
  std::string crontab;
  PackagePlaces package;
  // Only give the crontab line, installing nothing (schedule --print).
  bool print = false;
};

// The name the units of `root` share, without .service or .timer:
// "talven-update-" and ROOT escaped as systemd escapes a path (the '/'
// between names as '-', every byte but ASCII letters, digits, ':', '_' and
// a '.' that does not begin the text as "\xNN"; "/" gives "-").  A name
// that would be longer than a unit name may be gives "talven-update-" and
// sixteen hex digits of a hash of ROOT instead.
std::string unit_base_name(const std::string& root);

// The texts of the two units.
std::string service_unit(const ScheduleRequest& request);
std::string timer_unit(const ScheduleRequest& request);

// The crontab line of `request`, with its line feed: the five time fields
// (a UTC time turned into local time as `system` tells it now, as cron
// runs by local time), then
//   TOOL update ROOT >ROOT/update.log 2>&1 || cat ROOT/update.log
// and the comment "# talven-book schedule ROOT" that finds it again, each
// path one word of the shell and every '%' written "\%", as cron would
// otherwise end the command there.
std::string crontab_line(System& system, const ScheduleRequest& request);

// The lines of the crontab `text` that update `root`: those ending with
// its comment, and those of the form this tool printed before it
// installed its lines (`TOOL update ROOT >ROOT/update.log 2>&1`, TOOL a
// talven-book).  Each without its line feed.
std::vector<std::string> crontab_lines_of(std::string_view text, const std::string& root);

// The crontab `text` with the lines of `root` (crontab_lines_of) taken
// out and `line` (with its line feed, or "" for none) in the place of the
// first of them, or after the last line when there was none; every other
// line as it was, each ending with a line feed.
std::string crontab_with(std::string_view text, const std::string& root, std::string_view line);

// The user's crontab, as `CRONTAB -l` prints it ("" when the user has
// none: the program says "no crontab for USER").  Returns false with
// `error` set when it cannot be read.
bool read_crontab(System& system, const std::string& crontab, std::string* text,
                  std::string* error);

// Replaces the user's crontab with `text` through `CRONTAB -`.  Returns
// false with `error` set when it fails (the crontab is then as it was).
bool write_crontab(System& system, const std::string& crontab, const std::string& text,
                   std::string* error);

struct ScheduleResult {
  enum class Way {
    kSystemd,  // the units are written and enabled
    kCron,     // the crontab line is installed (or was there already)
    kPrinted,  // print: `cron_line` is to be added (where the system has a task
               // scheduler: the task's definition, named `timer`); nothing was
               // installed
    kPackage,  // the package's installation: its timer does it; nothing done
    kNone,     // neither a user manager nor crontab: nothing was scheduled
    kOff,      // unscheduled: see `removed`, `stopped`, `cron_removed`
    kTask,     // the system's scheduler holds the task named `timer`
               // (setup/daily_task.h); off: see `removed`
    kFailed,   // see `error`; nothing of the old schedule was lost
  };
  Way way = Way::kFailed;
  std::string timer;                 // the user timer's name; the package's for kPackage
  std::vector<std::string> written;  // the unit files written
  std::vector<std::string> removed;  // the unit files removed (off)
  bool stopped = false;              // off: the timer was stopped and disabled
  std::string cron_line;             // kCron, kPrinted: the line, with its line feed
  bool cron_kept = false;            // kCron: the crontab held the line already
  // Lines of ROOT taken out of the crontab, without their line feeds:
  // earlier ones that the new line replaced (kCron), or all (off).
  std::vector<std::string> cron_removed;
  std::string error;  // kFailed: what failed, and the program's words
  // What was done first: a write of the units stopped between the two
  // (its plan left in the unit directory) put back, one message each.
  std::vector<std::string> rolled_back;
};

// "" where this system runs the update every day as the tool sets it up
// (systemd's user timers or cron on POSIX systems, the Task Scheduler on
// Windows); otherwise why not and what to do instead, naming the command
// that a daily run is to run.  schedule_updates and unschedule_updates
// fail with it there, having done nothing.
std::string no_daily_runs_here(const ScheduleRequest& request);

// Where the system has a scheduler of tasks (Windows), schedule_updates and
// unschedule_updates register and delete a task there instead
// (setup/daily_task.h), and write no unit and no crontab line.
//
// Schedules the daily update of `request.root`, the first way that is
// there: the package's timer (kPackage: nothing to do); with `print`, the
// crontab line alone (kPrinted); a user manager (`systemctl --user
// show-environment` succeeds): the two units written (replacing those
// there) and the timer enabled, started at once (daemon-reload, then
// enable --now); crontab: the line installed, replacing ROOT's earlier
// ones, the crontab not written when it holds the line already; else
// kNone.  The two units are switched in together, with a plan in the unit
// directory (commit/switch_plan.h), so a run killed between them never
// leaves a service without its timer: the next schedule puts the stopped
// one back first (`rolled_back`).
ScheduleResult schedule_updates(System& system, const ScheduleRequest& request);

// Takes the daily update of `request.root` away (kOff): after putting back
// a stopped write of its units, as schedule_updates does, where its units
// are there, stops and disables the timer (where a user manager is there)
// and removes them; where there is a crontab program, takes ROOT's lines
// out of the crontab.  The package's installation gives kPackage, doing
// nothing.
ScheduleResult unschedule_updates(System& system, const ScheduleRequest& request);

// What runs the daily update of `request.root` now.
struct Scheduled {
  bool package = false;                 // the package's timer
  std::string timer;                    // the user timer's name, where its unit is there
  std::vector<std::string> cron_lines;  // the crontab's lines of ROOT
  std::string cron_error;               // the crontab could not be read
  // Where the system has a scheduler of tasks (Windows): the task's name,
  // where it is registered, or why the scheduler could not be asked.
  std::string task;
  std::string task_error;
  bool any() const {
    return package || !timer.empty() || !cron_lines.empty() || !task.empty();
  }
};
Scheduled scheduled_updates(System& system, const ScheduleRequest& request);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_SETUP_SCHEDULE_H_
