// Syncing what the tool writes, so that it lasts a crash or a power loss:
// a file's data before its name is switched, a directory's entries after.
//
// These are the only directory syncs of the tool; every caller keeps their
// errors (a write is not reported done when its directory was not synced).
// On Windows a directory is flushed with FlushFileBuffers on its handle
// where it can be: the tool's renames there are written through to the
// disk in any case, so a directory that another program holds open (a
// lookup under wine, say) or a file system that flushes no directory does
// not fail a write.
#ifndef TALVEN_TOOLS_COMMIT_SYNC_H_
#define TALVEN_TOOLS_COMMIT_SYNC_H_

#include <cstdio>
#include <string>
#include <string_view>

#include "commit/owner.h"

namespace talven::tools {

// Syncs the directory `dir`, so that the entries made, renamed or removed
// in it reach the disk.  Returns true when they did (on Windows also when
// the directory is there but cannot be opened for writing, because another
// handle holds it without sharing writes or its access list refuses it, or
// its file system cannot flush a directory); false with `error` set
// ("cannot sync the directory DIR: reason") when it cannot be opened or
// synced otherwise.
[[nodiscard]] bool sync_directory(const std::string& dir, std::string* error);

// Makes `dir` and its missing parents, syncing each parent after it gained
// a directory, and gives each one made to `owner` (commit/owner.h).
// Returns true when `dir` is a directory now; false with `error` set
// ("cannot make the directory DIR: reason", or the sync's) otherwise.
[[nodiscard]] bool make_directories(const std::string& dir, std::string* error,
                                    const Owner& owner = running_user());

// Writes all of `bytes` to the file open as `fd` (a write that an
// interrupt cut short goes on).  Returns false with errno set when a write
// fails.
[[nodiscard]] bool write_fully(int fd, std::string_view bytes);

// Syncs the data of the file open as `fd`.  Returns false with `error`
// set ("cannot write PATH: reason", `path` naming the file) when it fails.
[[nodiscard]] bool sync_file(int fd, const std::string& path, std::string* error);

// Syncs the data of the file open at descriptor `fd`.  Returns false, with
// errno set, when it cannot.
[[nodiscard]] bool sync_descriptor(int fd);

// Makes the one directory `dir` (mode 0777 before the umask).  Returns
// false, with errno set (EEXIST when something has the name), when it
// cannot.
[[nodiscard]] bool make_directory(const std::string& dir);

// Flushes `stream` and syncs its file's data.  Returns false with `error`
// set ("cannot write PATH: reason", `path` naming the file) when either
// fails.  The stream stays open.
[[nodiscard]] bool sync_stream(std::FILE* stream, const std::string& path, std::string* error);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_COMMIT_SYNC_H_
