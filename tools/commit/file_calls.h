// The calls a write makes of the file system beyond the C and C++
// libraries, in the form both systems give: temporaries made under a new
// name, renames that replace or refuse to, the exchange of two directories,
// hard links, modes, and the end of the process for the tests' kill hook.
//
// On POSIX systems these are the calls themselves (mkostemp, mkdtemp,
// rename, renameat2, link, fchmod, fchown, raise).  On Windows a file is made and
// opened shared for reading, writing and deleting, so that it can be
// renamed into place while the write still has it open; a rename that
// replaces is MoveFileExW with MOVEFILE_REPLACE_EXISTING and
// MOVEFILE_WRITE_THROUGH, one that must not replace is MoveFileExW without
// it, and either waits a few seconds for a lookup that holds the name or a
// file in the directory to let go before it fails; two directories cannot be exchanged in one step, so a set is
// switched by two renames (pending_files.h); and files take the access
// list of their directory, so there are no modes or groups to keep.
//
// Every call that fails leaves errno saying why.
#ifndef TALVEN_TOOLS_COMMIT_FILE_CALLS_H_
#define TALVEN_TOOLS_COMMIT_FILE_CALLS_H_

#include <cstdint>
#include <string>

#include "commit/owner.h"

namespace talven::tools {

// Makes a new file from `pattern` (a path whose last six characters are
// "XXXXXX", which are replaced to make a name not yet taken), opened for
// reading and writing, and sets `pattern` to its name.  Returns the
// descriptor, or -1.
int make_temporary_file(std::string& pattern);

// Makes a new directory from `pattern` in the same way.  Returns false
// when it cannot be made.
bool make_temporary_directory(std::string& pattern);

// Gives the file or directory at `path` (one the write has just made) the
// mode and group of the file or directory at `like`, or, when there is
// none, `fallback` less the umask.  Keeping the group can fail for a user
// who is not in it; the file is then the user's own, as any new file would
// be.  Nothing on Windows.
void take_mode_and_group(const std::string& path, const std::string& like,
                         unsigned fallback);

// The same for the file open as `fd`, which is also given to `owner`
// (commit/owner.h: give_to_owner keeps the group of `like`).  Nothing on
// Windows.
void take_mode_group_and_owner(int fd, const std::string& like, unsigned fallback,
                               const Owner& owner);

// Renames `from` to `to`, replacing a file that has that name.  Returns
// false when it cannot.
bool rename_replacing(const std::string& from, const std::string& to);

// Renames `from` to `to` when nothing has that name.  Returns false when
// something has (errno EEXIST) or the rename fails.
bool rename_if_free(const std::string& from, const std::string& to);

// The identity of the file or directory `path` (never a link's target):
// its device and inode, on Windows its volume's serial number and file
// index.  Returns false when nothing is there.
bool identity_of(const std::string& path, uint64_t& device, uint64_t& inode);

// Makes the file `path` anew (mode 0644 less the umask), failing when
// anything has that name, a link included, and opens it to read and
// write.  Returns the descriptor, or -1 with errno set.
int create_file_anew(const std::string& path);

// Opens the existing file `path` to read it, never through a link.
// Returns the descriptor, or -1 with errno set.
int open_file_to_read(const std::string& path);

// Exchanges the directories `a` and `b` in one step.  Returns false when
// it cannot: with errno EINVAL, ENOSYS or ENOTSUP where the file system (or,
// Windows, the system) cannot exchange at all.
bool exchange_directories(const std::string& a, const std::string& b);

// Gives the file `from` the second name `to` (a hard link).  Returns false
// when it cannot (the file system may have no hard links).
bool hard_link(const std::string& from, const std::string& to);

// Makes a file without a name in the directory `dir`, opened for writing,
// where the file system can make one (O_TMPFILE).  Returns the
// descriptor, or -1 (always on Windows, which has no unnamed files).
int make_unnamed_file(const std::string& dir);

// Gives the unnamed file open at `fd` the name `path`, unless something has
// that name.  Returns false when it cannot (errno EEXIST when the name is
// taken).
bool name_unnamed_file(int fd, const std::string& path);

// Gives the written file `from` the name `to`, unless something has that
// name: a second name (a hard link) on POSIX systems, a rename on Windows,
// so `from` may be there afterwards or not, and the caller removes it.
// Returns false when it cannot (errno EEXIST when the name is taken).
bool name_if_free(const std::string& from, const std::string& to);

// Makes `path` a symbolic link to `target`, unless something has that
// name.  Returns false when it cannot (errno EEXIST when the name is
// taken).  On Windows a link needs the privilege to make one, or the
// developer mode of Windows 10 and later, where anyone may.
bool make_symbolic_link(const std::string& target, const std::string& path);

// Ends this process at once, as SIGKILL does: nothing is cleaned up.
[[noreturn]] void kill_this_process();

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_COMMIT_FILE_CALLS_H_
