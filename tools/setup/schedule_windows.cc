#include "setup/schedule.h"

namespace talven::tools {

// Windows has neither systemd nor cron, and the tool does not set up its
// Task Scheduler: the user makes the task, with the command it is to run.
std::string no_daily_runs_here(const ScheduleRequest& request) {
  return "the daily update is set up as a systemd timer or a crontab line, which only Linux "
         "and the other POSIX systems have; on Windows, make a daily task in the Task "
         "Scheduler that runs  \"" + request.tool + "\" update \"" + request.root + "\"";
}

}  // namespace talven::tools
