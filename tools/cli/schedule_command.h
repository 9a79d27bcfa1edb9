// The daily update on the command line: `talven-book schedule`, the same
// at the end of `init --update`, `talven-book settings` (what the daily
// job updates, and when), and the part of `status` that tells of it.
#ifndef TALVEN_TOOLS_CLI_SCHEDULE_COMMAND_H_
#define TALVEN_TOOLS_CLI_SCHEDULE_COMMAND_H_

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "setup/schedule.h"
#include "update/update.h"
#include "update/update_conf.h"

namespace talven::tools {

// The --time option's help, the same for every command that takes it.
extern const char* const kTimeHelp;

// The --time option's check: the time of day, or nullopt with `error` set
// to the usage error.
std::optional<DailyTime> time_option(const std::string& value, std::string* error);

// The daily job of one installation, as this run of the tool sees it.
struct DailyJob {
  // This tool by its own path, ROOT, the time, the user's unit directory
  // from the environment, systemctl (or the command TALVEN_SYSTEMCTL
  // names: the tests' stand-in), crontab as found along PATH, and the
  // places of the Debian package.
  ScheduleRequest request;
  UpdateSettings settings;  // what ROOT/update.conf holds
  // Whether ROOT/update.conf holds request.time; when not, the time was
  // given, or picked from the two hours from 10:00 UTC, and schedule
  // records it there once the update is scheduled.
  bool time_kept = false;
};

// The job of the installation `root` (an absolute path) at `time`, or at
// the time ROOT/update.conf keeps when none is given.  Returns nullopt
// with `error` set when ROOT/update.conf cannot be read.
std::optional<DailyJob> daily_job(System& system, const std::string& root,
                                  std::optional<DailyTime> time, std::string* error);

// Schedules (or with `off` unschedules) the job and prints what became of
// it, for the command `subcommand`; once it is scheduled, a time that
// ROOT/update.conf did not keep is recorded there.  Returns the exit
// status: 1 also when nothing could be scheduled (neither a user manager
// nor crontab), and for --off on the package's installation.
int schedule_and_say(System& system, const char* subcommand, const DailyJob& job, bool off);

// Prints one line for each setting that `write` changed in ROOT/update.conf,
// or that it held them already.
void print_settings_changes(const std::string& root, const SettingsWrite& write);

// What the job updates, from where, when, and what runs it, as lines of a
// part of `status` and `settings`: (label, text).
std::vector<std::pair<std::string, std::string>> daily_job_lines(System& system,
                                                                 const DailyJob& job);

// What still runs the daily update of `moved_from`, where a moved
// installation was (a user timer, crontab lines), as lines for init
// --repair, each naming the command that removes it; none when nothing
// does.
std::vector<std::string> stale_schedule_lines(System& system, const std::string& moved_from);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_CLI_SCHEDULE_COMMAND_H_
