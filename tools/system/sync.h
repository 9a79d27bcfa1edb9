// Syncing what the tool writes, so that it lasts a crash or a power loss:
// a file's data before its name is switched, a directory's entries after;
// and the directories a write makes on its way.
//
// These are the only directory syncs of the tool; every caller keeps their
// errors (a write is not reported done when its directory was not synced).
// The syncs themselves are the System's (system/system.h); these say what
// failed.
#ifndef TALVEN_TOOLS_SYSTEM_SYNC_H_
#define TALVEN_TOOLS_SYSTEM_SYNC_H_

#include <string>

#include "system/owner.h"
#include "system/system.h"

namespace talven::tools {

// Syncs the directory `dir`, so that the entries made, renamed or removed
// in it reach the disk.  Returns false with `error` set ("cannot sync the
// directory DIR: reason") when it cannot be opened or synced.
[[nodiscard]] bool sync_directory(System& system, const std::string& dir, std::string* error);

// Makes `dir` and its missing parents, syncing each parent after it gained
// a directory, and gives each one made to `owner` (system/owner.h).
// Returns true when `dir` is a directory now; false with `error` set
// ("cannot make the directory DIR: reason", or the sync's) otherwise.
[[nodiscard]] bool make_directories(System& system, const std::string& dir, std::string* error,
                                    const Owner& owner);

// Syncs the data of the file open as `fd`.  Returns false with `error`
// set ("cannot write PATH: reason", `path` naming the file) when it fails.
[[nodiscard]] bool sync_file(System& system, int fd, const std::string& path,
                             std::string* error);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_SYSTEM_SYNC_H_
