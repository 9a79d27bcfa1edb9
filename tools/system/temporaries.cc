#include "system/temporaries.h"

#include "base/decimal.h"
#include "system/lock.h"

namespace talven::tools {

namespace {

// True when no running write holds the temporary at `path`.
bool writer_gone(System& system, const std::string& path) {
  Lock probe;
  std::string unused;
  return probe.lock_existing(system, path, &unused) == Lock::Taken::kHeld;
}

}  // namespace

std::string temporary_pattern(System& system, const std::string& dir, const std::string& name) {
  return (dir == "/" ? "" : dir) + "/." + name + ".tmp-" + std::to_string(system.process_id()) +
         "-XXXXXX";
}

bool is_temporary_name(const std::string& name) {
  if (name.size() < 2 || name[0] != '.') return false;
  const size_t at = name.rfind(".tmp-");
  if (at == std::string::npos || at == 0) return false;
  // PID, '-', six characters.
  const size_t dash = name.find('-', at + 5);
  return dash != std::string::npos && dash > at + 5 &&
         parse_unsigned(name.substr(at + 5, dash - at - 5)) && name.size() == dash + 7;
}

std::vector<StaleTemporary> stale_temporaries(System& system, const std::string& dir) {
  std::vector<StaleTemporary> found;
  std::vector<std::string> names;
  if (!system.names(dir, &names)) return found;
  for (const std::string& name : names) {
    if (!is_temporary_name(name)) continue;
    const std::string path = dir + "/" + name;
    if (writer_gone(system, path)) found.push_back({path, system.tree_size(path)});
  }
  return found;
}

void remove_stale_temporaries(System& system, const std::string& dir) {
  for (const StaleTemporary& stale : stale_temporaries(system, dir)) {
    system.remove_tree(stale.path);
  }
}

}  // namespace talven::tools
