// The directories a write goes into, reached so that nobody racing the
// writer can turn it into another place.
//
// A write into an installation starts at a directory it holds (ROOT, or
// the installation's cache) and opens every directory below it relative
// to the one before, one name at a time, never through a symbolic link
// (O_NOFOLLOW | O_DIRECTORY), so a directory swapped for a link while the
// write runs is refused by name, never followed, and everything after
// happens in the directories it holds.  Each directory held is checked
// before anything is written in it:
// - its owner: the installation's owner, the running user or root for a
//   directory reached one name at a time from one held; the installation's
//   owner alone for one reached by a path (the target of an owner's link),
//   whose directories on the way another user's run cannot be ruled out
//   from;
// - its mode: a directory every user may write in is refused unless ROOT
//   is one too (a group may write in the installation's directories where
//   its owner lets it: a shared cache).
// A directory the walk makes (mode 0777 less the umask) is given to the
// installation's owner when root runs the tool, and its parent is synced.
//
// On Windows, where files take their directory's access list and no
// owner is known, the owner and mode checks always pass, and a reparse
// point (a link or a junction) on the way is refused as a link is
// (system/system.h says what else differs there).
#ifndef TALVEN_TOOLS_SYSTEM_GUARDED_DIRECTORY_H_
#define TALVEN_TOOLS_SYSTEM_GUARDED_DIRECTORY_H_

#include <cstdint>
#include <string>

#include "system/owner.h"
#include "system/system.h"

namespace talven::tools {

// Who may own a directory a write goes into.
enum class Trust {
  kReached,  // reached one name at a time from a directory held: the
             // installation's owner, the running user or root
  kByPath,   // opened by a path: the installation's owner (the running
             // user when the owner is not known)
};

// "" when a write for `owner` may go into the directory held as `dir`
// (opened with the mode `anchor_mode` of ROOT, where the walk began);
// otherwise why not, naming the directory and what to do:
// "DIR belongs to user N, not to the installation's owner (user M), so
// talven-book writes nothing in it ...", or "DIR may be written in by
// every user ...".
std::string directory_refusal(System& system, const DirectoryHandle& dir, const Owner& owner,
                              Trust trust, uint32_t anchor_mode);

// Opens the directory `relative` ("" for `from` itself; names separated
// by '/', no "..") below the held directory `from`, each name relative to
// the one before, never through a link, and checks each one as
// `directory_refusal` does (kReached, with `from`'s mode as ROOT's).
// When `make`, a name that is missing is made as a directory (see above).
// Returns the last directory held, or a closed handle with `error` set
// ("DIR is a symbolic link (to TARGET), which talven-book never makes;
// ...", "cannot open the directory DIR: reason", "cannot make the
// directory DIR: reason", or the refusal).
DirectoryHandle open_below(System& system, const DirectoryHandle& from,
                           const std::string& relative, const Owner& owner, bool make,
                           std::string* error);

// Opens the directory `path` (ROOT, as it was given) to hold it.  For
// root, every name on the way is opened relative to the one before, and a
// symbolic link on the way is followed only when it is root's, or the
// directory it leads to (as opened) belongs to the link's owner: no other
// user's link can choose where root goes, however it is swapped while
// root walks.  Any other runner opens it as the system does (its
// permissions keep that user in its own files).  A closed handle with
// `error` set ("PATH is reached through LINK, a symbolic link of user N to
// a directory of user M, which root follows no further ...", or "cannot
// open the directory PATH: reason") otherwise.
DirectoryHandle open_directory_path(System& system, const std::string& path, std::string* error);

// The mode of the directory held as `dir` (0 when it cannot be told).
uint32_t mode_of(System& system, const DirectoryHandle& dir);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_SYSTEM_GUARDED_DIRECTORY_H_
