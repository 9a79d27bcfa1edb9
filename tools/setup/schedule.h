// Updating an installation every day by itself: `talven-book schedule`
// and `init --update`.
//
// Where the user has a systemd user manager, a timer and a service in the
// user's unit directory ($XDG_CONFIG_HOME/systemd/user, or
// ~/.config/systemd/user) start `talven-book update ROOT` once a day, and
// are enabled at once; no root is needed.  By default the timer fires at a
// random moment of the two hours from 10:00 UTC, early morning in the US,
// when the night's daily file should be there, so that not every
// installation asks at once; `--time HH:MM` sets a local time instead.  A
// day missed while the machine was off is caught up at the next start.
// Elsewhere one line of the user's crontab does the same, which the tool
// prints, as only the user edits their crontab.  Both name the tool and ROOT
// by absolute paths, so they do not depend on PATH (cron's lacks
// ~/.local/bin), and `update` reads ROOT/update.conf at every run, so the
// source and the Canada setting stay in that one file.
//
// Each installation has units of its own, named after ROOT as systemd
// names a path (/home/me/calls gives talven-update-home-me-calls.timer),
// so several can be scheduled side by side.
#ifndef TALVEN_TOOLS_SETUP_SCHEDULE_H_
#define TALVEN_TOOLS_SETUP_SCHEDULE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/system.h"

namespace talven::tools {

// A time of day, local time.
struct DailyTime {
  int hour = 0;    // 0 to 23
  int minute = 0;  // 0 to 59
};

// "HH:MM" (one or two digits of hours 0 to 23, two of minutes) as a
// DailyTime; nullopt for anything else.
std::optional<DailyTime> parse_daily_time(std::string_view text);

// `time` as "HH:MM", two digits each: "06:05".
std::string daily_time_text(DailyTime time);

struct ScheduleRequest {
  std::string tool;    // talven-book, an absolute path
  std::string root;    // the installation, an absolute path
  std::string source;  // where update takes the files from, for the units'
                       // descriptions ("the public download sites", a URL)
  std::optional<DailyTime> time;  // none: 10:00 UTC and up to two hours
  // The user's unit directory; "" when the environment names none (no
  // home), so only a crontab line can be given.
  std::string unit_dir;
  // The command that runs systemctl (systemctl, or a test's stand-in).
  std::vector<std::string> systemctl;
  // The local minute of the day (0 to 1439) for the crontab line when no
  // `time` is given: the caller's pick from the two hours after 10:00 UTC.
  int cron_minute = 600;
};

// The name the units of `root` share, without .service or .timer:
// "talven-update-" and ROOT escaped as systemd escapes a path (the '/'
// between names as '-', every byte but ASCII letters, digits, ':', '_' and
// a '.' that does not begin the text as "\xNN"; "/" gives "-").  A name
// that would be longer than a unit name may be gives "talven-update-" and
// sixteen hex digits of a hash of ROOT instead.
std::string unit_base_name(const std::string& root);

// The texts of the two units, and the crontab line (with its line feed).
std::string service_unit(const ScheduleRequest& request);
std::string timer_unit(const ScheduleRequest& request);
std::string crontab_line(const ScheduleRequest& request);

struct ScheduleResult {
  enum class Way {
    kSystemd,  // the units are written (and, for schedule, enabled)
    kCron,     // there is no user manager: `cron_line` is to be added
    kFailed,   // see `error`; nothing of the old schedule was lost
  };
  Way way = Way::kFailed;
  std::string timer;                 // the timer unit's name
  std::vector<std::string> written;  // the unit files written
  std::vector<std::string> removed;  // the unit files removed (--off)
  std::string cron_line;             // kCron
  std::string error;                 // kFailed: what failed, and systemctl's words
  // What was done first: a write of the units stopped between the two
  // (its plan left in the unit directory) put back, one message each.
  std::vector<std::string> rolled_back;
};

// "" where this system runs the update every day as the tool sets it up
// (systemd's user timers or cron: Linux and the other POSIX systems);
// otherwise why not and what to do instead (Windows: it has neither, and
// its Task Scheduler is not set up by the tool), naming the command that
// the task would run.  schedule_updates and unschedule_updates fail with
// it there, having done nothing.
std::string no_daily_runs_here(const ScheduleRequest& request);

// Writes the two units of `request.root` (replacing those there) and
// enables the timer, started at once (systemctl --user daemon-reload, then
// enable --now), where `request.systemctl --user show-environment` finds a
// user manager; otherwise gives the crontab line and writes nothing.  The
// two files are switched in together, with a plan in the unit directory
// (commit/switch_plan.h), so a run killed between them never leaves a
// service without its timer: the next schedule puts the stopped one back
// first (`rolled_back`).
ScheduleResult schedule_updates(System& system, const ScheduleRequest& request);

// Stops and disables the timer of `request.root` and removes its units
// where they are there (kSystemd, `removed` empty when there were none),
// after putting back a stopped write of them, as schedule_updates does;
// where there is no user manager, removes the unit files that are there
// and gives the crontab line that is to be removed (kCron).
ScheduleResult unschedule_updates(System& system, const ScheduleRequest& request);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_SETUP_SCHEDULE_H_
