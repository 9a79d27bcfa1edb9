// POSIX systems have no scheduler of tasks behind the seam: the daily
// update is a systemd timer or a crontab line (setup/schedule.h).
#include <cerrno>

#include "system/real_system.h"

namespace talven::tools {

namespace {

constexpr const char* kNone = "this system has no task scheduler";

}  // namespace

bool RealSystem::has_task_scheduler() { return false; }

bool RealSystem::register_task(const std::string&, const std::string&, std::string* error) {
  *error = kNone;
  return false;
}

std::optional<bool> RealSystem::task_registered(const std::string&, std::string* error) {
  *error = kNone;
  return std::nullopt;
}

bool RealSystem::delete_task(const std::string&, bool* deleted, std::string* error) {
  *deleted = false;
  *error = kNone;
  return false;
}

}  // namespace talven::tools
