// The hidden names a write makes its files under, and the leftovers of
// writes that were killed.
//
// Every temporary of a write (a file, or the directory of a set) stands
// beside its final place as ".NAME.tmp-PID-XXXXXX": the writer's process
// number and six characters that make it unique.  The writer holds a lock
// on each while it runs (flock), so a temporary whose lock is free was left
// by a writer that is gone, and the next write in that directory removes
// it; `check` lists them.
#ifndef TALVEN_TOOLS_SYSTEM_TEMPORARIES_H_
#define TALVEN_TOOLS_SYSTEM_TEMPORARIES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "system/system.h"

namespace talven::tools {

// The pattern of a temporary beside `name` in directory `dir`, for
// mkstemp and mkdtemp: "DIR/.NAME.tmp-PID-XXXXXX" (no "DIR" for "/").
std::string temporary_pattern(System& system, const std::string& dir, const std::string& name);

// The name of a temporary beside `name` without its last six characters:
// ".NAME.tmp-PID-", for System::make_temporary_file_at.
std::string temporary_stem(System& system, const std::string& name);

// True when `name` (a file name, without a directory) has the form of a
// temporary: ".NAME.tmp-PID-XXXXXX".
bool is_temporary_name(const std::string& name);

// A leftover of a write whose writer is gone: a hidden temporary file or
// directory, with its size in bytes (a directory's: its files').
struct StaleTemporary {
  std::string path;
  int64_t bytes = 0;
};

// The leftovers of dead writers in directory `dir`: temporaries that no
// running write holds.  Empty when there are none or `dir` cannot be read.
std::vector<StaleTemporary> stale_temporaries(System& system, const std::string& dir);

// Removes the leftovers `stale_temporaries(dir)` lists.
void remove_stale_temporaries(System& system, const std::string& dir);

// The same in the held directory `dir`, each leftover found and removed
// relative to it, never through a link.
std::vector<StaleTemporary> stale_temporaries_at(System& system, const DirectoryHandle& dir);
void remove_stale_temporaries_at(System& system, const DirectoryHandle& dir);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_SYSTEM_TEMPORARIES_H_
