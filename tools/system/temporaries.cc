/*
 * Tells the leftovers of dead writers from files in use by two tests, one on the name and one on
 * the lock. The name is parsed back into a process number; only when it parses and belongs to
 * another process is the lock tried. Listing and removing share that decision, and the versions
 * taking a path open the directory and pass the handle on.
 */
#include "system/temporaries.h"

#include "base/decimal.h"
#include "system/lock.h"

namespace talven::tools {

namespace {

// True when no running write holds the temporary `name` of `dir`.
bool writer_gone(System& system, const DirectoryHandle& dir, const std::string& name) {
  // Winning the lock proves that nobody holds it. Any other outcome, an error included, counts as
  // a writer still there, so the entry is left alone.
  Lock probe;
  std::string unused;
  return probe.lock_at(system, dir, name, &unused) == Lock::Taken::kHeld;
}

// True when `name` of `dir` is a temporary a writer that is gone left:
// this process's own belong to a write that is running.
bool stale(System& system, const DirectoryHandle& dir, const std::string& name) {
  const std::optional<uint64_t> writer = temporary_writer(name);
  if (!writer || *writer == static_cast<uint64_t>(system.process_id())) return false;
  return writer_gone(system, dir, name);
}

}  // namespace

std::string temporary_pattern(System& system, const std::string& dir, const std::string& name) {
  return (dir == "/" ? "" : dir) + "/." + name + ".tmp-" + std::to_string(system.process_id()) +
         "-XXXXXX";
}

std::string temporary_stem(System& system, const std::string& name) {
  return "." + name + ".tmp-" + std::to_string(system.process_id()) + "-";
}

std::optional<uint64_t> temporary_writer(const std::string& name) {
  if (name.size() < 2 || name[0] != '.') return std::nullopt;
  // The last ".tmp-" counts, as NAME may contain one itself. In ".UK.CBK.tmp-99999-abcdef" it is
  // at 7, the number starts at 12, the dash is at 17 and the size must be 24.
  const size_t at = name.rfind(".tmp-");
  if (at == std::string::npos || at == 0) return std::nullopt;
  // PID, '-', six characters.
  const size_t dash = name.find('-', at + 5);
  if (dash == std::string::npos || dash == at + 5 || name.size() != dash + 7) return std::nullopt;
  return parse_unsigned(name.substr(at + 5, dash - at - 5));
}

bool is_temporary_name(const std::string& name) { return temporary_writer(name).has_value(); }

std::vector<StaleTemporary> stale_temporaries_at(System& system, const DirectoryHandle& dir) {
  std::vector<StaleTemporary> found;
  std::vector<std::string> names;
  if (!system.names_at(dir, &names)) return found;
  for (const std::string& name : names) {
    if (!stale(system, dir, name)) continue;
    found.push_back({entry_path(dir, name), system.tree_size_at(dir, name)});
  }
  return found;
}

void remove_stale_temporaries_at(System& system, const DirectoryHandle& dir) {
  std::vector<std::string> names;
  if (!system.names_at(dir, &names)) return;
  // The names were all read before the first removal, so removing entries cannot disturb the
  // listing.
  for (const std::string& name : names) {
    if (stale(system, dir, name)) system.remove_tree_at(dir, name);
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
