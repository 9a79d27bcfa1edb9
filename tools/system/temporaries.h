// The hidden names a write makes its files under, and the leftovers of
// writes that were killed.
//
// Every temporary of a write (a file, or the directory of a set) stands
// beside its final place as ".NAME.tmp-PID-XXXXXX": the writer's process
// number and six characters that make it unique.  The writer holds a lock
// on each while it runs (flock), so a temporary of another process whose
// lock is free was left by a writer that is gone, and the next write in
// that directory removes it; `check` lists them.  A temporary that carries
// this process's own number is never taken for a leftover: a lock on
// Windows is named by the file's identity, which a file of another process
// may have had a moment before, so the running write's lock on one of its
// own files can be missing without its file being any less in use.
#ifndef TALVEN_TOOLS_SYSTEM_TEMPORARIES_H_
#define TALVEN_TOOLS_SYSTEM_TEMPORARIES_H_

#include <cstdint>
#include <optional>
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

// The PID of a temporary's name (a file name, without a directory) of the
// form ".NAME.tmp-PID-XXXXXX"; nullopt for a name of any other form.
std::optional<uint64_t> temporary_writer(const std::string& name);

// True when `name` has the form of a temporary (temporary_writer has one).
bool is_temporary_name(const std::string& name);

// A leftover of a write whose writer is gone: a hidden temporary file or
// directory, with its size in bytes (a directory's: its files').
struct StaleTemporary {
  std::string path;
  int64_t bytes = 0;
};

// The leftovers of dead writers in directory `dir`: temporaries of other
// processes that no running write holds.  Empty when there are none or `dir` cannot be read.
std::vector<StaleTemporary> stale_temporaries(System& system, const std::string& dir);

// Removes the leftovers `stale_temporaries(dir)` lists.
void remove_stale_temporaries(System& system, const std::string& dir);

// The same in the held directory `dir`, each leftover found and removed
// relative to it, never through a link.
std::vector<StaleTemporary> stale_temporaries_at(System& system, const DirectoryHandle& dir);
void remove_stale_temporaries_at(System& system, const DirectoryHandle& dir);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_SYSTEM_TEMPORARIES_H_
