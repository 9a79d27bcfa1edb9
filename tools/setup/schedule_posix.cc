#include "setup/schedule.h"

namespace talven::tools {

// A user's systemd timer, or a line of the user's crontab.
std::string no_daily_runs_here(const ScheduleRequest&) { return std::string(); }

}  // namespace talven::tools
