// The daily update on the command line: `talven-book schedule`, and the
// same at the end of `init --update`.
#ifndef TALVEN_TOOLS_CLI_SCHEDULE_COMMAND_H_
#define TALVEN_TOOLS_CLI_SCHEDULE_COMMAND_H_

#include <optional>
#include <string>

#include "setup/schedule.h"

namespace talven::tools {

// The --time option's help, the same for both commands.
extern const char* const kTimeHelp;

// The request for the installation `root` (an absolute path) as this run
// of the tool makes it: this tool by its own path, the source that
// ROOT/update.conf names (described for the units), the user's unit
// directory from the environment, systemctl (or the command
// TALVEN_SYSTEMCTL names: the tests' stand-in) and a crontab minute picked
// from the two hours after 10:00 UTC.  Returns nullopt with `error` set
// when ROOT/update.conf cannot be read.
std::optional<ScheduleRequest> schedule_request(System& system, const std::string& root,
                                                std::optional<DailyTime> time,
                                                std::string* error);

// The name of the timer that `schedule` wrote for the installation `root`
// (an absolute path) into the user's unit directory, where it is there;
// "" where it is not.
std::string scheduled_timer(System& system, const std::string& root);

// Schedules (or with `off` unschedules) `request` and prints what became
// of it, for the command `subcommand`.  Returns the exit status.
int schedule_and_say(System& system, const char* subcommand, const ScheduleRequest& request,
                     bool off);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_CLI_SCHEDULE_COMMAND_H_
