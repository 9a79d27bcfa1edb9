// Mapping of the program's DOS-style paths onto the host file system.
//
// The program composes every path the DOS way: drive letters, backslashes as
// separators, and names in capitals that the files on disk need not match in
// case.  This module turns such a path into one the host can open, so every
// file the program reads goes through one mapping.  Notices always show the
// path as the program composed it, never the mapped form.
//
// On Linux and other POSIX systems a path loses its drive, its backslashes
// become '/', and a name that does not exist as written is matched against
// its directory's entries without regard to ASCII case.  On Windows the
// path is the system's own form already: it is handed over as composed,
// with '\' and '/' both separators, and the file system itself matches
// names without regard to case.  Its match is wider than the one above:
// it folds the case of every letter, so a name in bytes 0x80 to 0xFF (the
// system's code page, see wide_path.h) matches in other case too, where
// the POSIX match folds only A to Z.  Two names that differ only in case
// cannot stand in one directory there, so the choice between them that the
// POSIX match makes does not arise.
#ifndef TALVEN_PLATFORM_PATH_H_
#define TALVEN_PLATFORM_PATH_H_

#include <string>
#include <string_view>
#include <vector>

namespace talven {

class DirHandle;

// Rewrites a DOS-style path for the host.  On POSIX systems every '\'
// becomes '/', and a leading drive (an ASCII letter followed by ':') is
// removed; nothing else changes: "C:\CALLS\LOOKUP.CFG" gives
// "/CALLS/LOOKUP.CFG", "D:CALLBK\X" gives "CALLBK/X".  On Windows the path
// is returned as it is, but for a drive with no separator after it, which
// is removed as well ("D:CALLBK\X" gives "CALLBK\X", relative to the
// current directory, not to drive D's).
std::string host_form(std::string_view dos_path);

// True for a character that separates the directories of a host path:
// '/' on POSIX systems, '/' and '\' on Windows.
bool is_host_separator(char c);

// The names in the directory `dir` (host form; "" is the current
// directory) that equal `name` without regard to ASCII case, in the order
// the directory lists them.  Empty when there are none or the directory
// cannot be read.
std::vector<std::string> entries_ignoring_case(const std::string& dir,
                                               std::string_view name);

// The same for the open directory `dir` (from `open_directory_of`, file.h):
// the directory as it was opened, whatever has taken its name since.
// Empty when `dir` is closed.
std::vector<std::string> entries_ignoring_case_in(const DirHandle& dir,
                                                  std::string_view name);

// Returns the host path of an existing file or directory for a path already
// in host form, matching each component that does not exist as written
// against its directory's entries without regard to ASCII case (an exact
// match wins; of several others, the first the directory lists).  When no
// such path exists, returns `host_path` unchanged.  On Windows, whose file
// system matches the names itself, each component is named as its
// directory lists the one the system matches (its separators kept), and a
// path that does not exist is returned unchanged.
std::string resolve_case(const std::string& host_path);

// The same for a path that has just failed to open as written (with
// ENOENT or ENOTDIR), without testing the whole path again: returns what
// `resolve_case(host_path)` returns.
std::string resolve_missing_case(const std::string& host_path);

// Host form plus case resolution: the path the program actually opens (on
// Windows, the names the file system matches, as it lists them; the
// program hands the system the path as composed).
std::string map_path(std::string_view dos_path);

// True when `dos_path` names a regular file (after mapping).
bool is_regular_file(std::string_view dos_path);

}  // namespace talven

#endif  // TALVEN_PLATFORM_PATH_H_
