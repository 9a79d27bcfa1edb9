// The daily update as a task of the system's own scheduler (Windows' Task
// Scheduler), for `talven-book schedule` and `init --update` where the
// system has one (System::has_task_scheduler).
//
// Each installation has a task of its own in the scheduler's top folder,
// named after ROOT, registered for the running user with the user's own
// logon (no password, no administrator): it runs `talven-book update ROOT`
// (both by absolute paths) every day at the installation's time, as the
// systemd timer does (the time kept in ROOT/update.conf, local or UTC),
// and catches up a run missed while the machine was off
// (StartWhenAvailable).  `update` reads ROOT/update.conf at every run, so
// the source and the Canada setting stay in that one file.
#ifndef TALVEN_TOOLS_SETUP_DAILY_TASK_H_
#define TALVEN_TOOLS_SETUP_DAILY_TASK_H_

#include <string>

#include "setup/schedule.h"
#include "system/system.h"

namespace talven::tools {

// The task's name for the installation `root` (an absolute path):
// "talven-update-" and ROOT with its drive's ':' left out, each '\' or '/'
// as '-', letters, digits, '.', ' ' and characters beyond ASCII as they
// are, and every other character as '_' and its two hex digits
// ("C:\Ham Radio\K3ABC" gives "talven-update-C-Ham Radio-K3ABC").  A name
// longer than 200 bytes gives "talven-update-" and sixteen hex digits of
// a hash of ROOT instead.
std::string task_name(const std::string& root);

// The task definition of `request` as the scheduler's XML (in UTF-8; it is
// handed over in UTF-16, as its first line says): a daily calendar trigger
// at `request.time` (local time, or UTC); the program `request.tool` with the arguments `update
// ROOT`, ROOT quoted as the C library splits a Windows command line, in
// ROOT as its directory.
std::string task_definition(const ScheduleRequest& request);

// Registers the task of `request.root`, replacing the one there
// (ScheduleResult::Way::kTask, `timer` the task's name), or kFailed with
// the scheduler's words.  With `request.print` it registers nothing and
// gives the task's definition in `cron_line` (kPrinted).
ScheduleResult schedule_task(System& system, const ScheduleRequest& request);

// Deletes the task of `request.root` (kTask, `removed` holding its name
// when it was there), or kFailed.  Either is for schedule --off.
ScheduleResult unschedule_task(System& system, const ScheduleRequest& request);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_SETUP_DAILY_TASK_H_
