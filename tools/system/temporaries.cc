#include "system/temporaries.h"

#include "base/decimal.h"
#include "system/lock.h"

namespace talven::tools {

namespace {

// True when no running write holds the temporary `name` of `dir`.
bool writer_gone(System& system, const DirectoryHandle& dir, const std::string& name) {
  Lock probe;
  std::string unused;
  return probe.lock_at(system, dir, name, &unused) == Lock::Taken::kHeld;
}

}  // namespace

std::string temporary_pattern(System& system, const std::string& dir, const std::string& name) {
  return (dir == "/" ? "" : dir) + "/." + name + ".tmp-" + std::to_string(system.process_id()) +
         "-XXXXXX";
}

std::string temporary_stem(System& system, const std::string& name) {
  return "." + name + ".tmp-" + std::to_string(system.process_id()) + "-";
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

std::vector<StaleTemporary> stale_temporaries_at(System& system, const DirectoryHandle& dir) {
  std::vector<StaleTemporary> found;
  std::vector<std::string> names;
  if (!system.names_at(dir, &names)) return found;
  for (const std::string& name : names) {
    if (!is_temporary_name(name) || !writer_gone(system, dir, name)) continue;
    found.push_back({entry_path(dir, name), system.tree_size_at(dir, name)});
  }
  return found;
}

void remove_stale_temporaries_at(System& system, const DirectoryHandle& dir) {
  std::vector<std::string> names;
  if (!system.names_at(dir, &names)) return;
  for (const std::string& name : names) {
    if (is_temporary_name(name) && writer_gone(system, dir, name)) system.remove_tree_at(dir, name);
  }
}

std::vector<StaleTemporary> stale_temporaries(System& system, const std::string& dir) {
  const DirectoryHandle held = system.open_directory(dir, Follow::kYes);
  if (!held.is_open()) return {};
  return stale_temporaries_at(system, held);
}

void remove_stale_temporaries(System& system, const std::string& dir) {
  const DirectoryHandle held = system.open_directory(dir, Follow::kYes);
  if (held.is_open()) remove_stale_temporaries_at(system, held);
}

}  // namespace talven::tools
