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

std::optional<uint64_t> temporary_writer(const std::string& name) {
  if (name.size() < 2 || name[0] != '.') return std::nullopt;
  const size_t at = name.rfind(".tmp-");
  if (at == std::string::npos || at == 0) return std::nullopt;
  // PID, '-', six characters.
  const size_t dash = name.find('-', at + 5);
  if (dash == std::string::npos || dash == at + 5 || name.size() != dash + 7) return std::nullopt;
  return parse_unsigned(name.substr(at + 5, dash - at - 5));
}

bool is_temporary_name(const std::string& name) { return temporary_writer(name).has_value(); }

std::vector<StaleTemporary> stale_temporaries(System& system, const std::string& dir) {
  std::vector<StaleTemporary> found;
  std::vector<std::string> names;
  if (!system.names(dir, &names)) return found;
  const uint64_t own = static_cast<uint64_t>(system.process_id());
  for (const std::string& name : names) {
    const std::optional<uint64_t> writer = temporary_writer(name);
    // This process's own temporaries belong to a write that is running.
    if (!writer || *writer == own) continue;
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
