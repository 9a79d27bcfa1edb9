// Who an installation belongs to, so that what the tool makes in it stays
// the owner's whoever runs the tool, and which symbolic links a write may
// follow.
//
// The owner is the user and group of the installation's directory, ROOT.
// When root runs the tool (a job of root's may), every file and directory
// it makes in the installation is given to that user and group, so the
// owner's own runs can replace them later; any other user makes them as
// its own, as every program does (a replaced file keeps its group where
// the user may give it).
//
// A write never goes through a symbolic link it did not make, with one
// exception: a set's directory (CALLBK, wp) or a DX book that is a link is
// followed, and only when the link and what it leads to both belong to
// the owner.  Every other link where the tool writes is refused, by name,
// so a user who may write in one directory of the installation cannot
// turn the tool's writes on a file elsewhere.
//
// On Windows a file takes the access list of its directory, so there is
// no owner to hand anything over to and no user runs as root: the System
// gives every file user and group 0 and gives nothing away, so the owner
// is always the running user, and a link (which only a privileged user
// makes) is followed where a write follows the owner's, the access list of
// what it leads to deciding whether the write may go there.
#ifndef TALVEN_TOOLS_SYSTEM_OWNER_H_
#define TALVEN_TOOLS_SYSTEM_OWNER_H_

#include <cstdint>
#include <optional>
#include <string>

#include "system/system.h"

namespace talven::tools {

struct Owner {
  uint32_t user = 0;
  uint32_t group = 0;
  // False: the running user, who owns what it makes (nothing is given
  // away).
  bool known = false;
};

// The owner of the installation at `root`: the user and group of `root`
// (followed when it is a link; for root, reached as
// system/guarded_directory.h open_directory_path reaches it), or, when
// there is no such directory yet, of its nearest parent that is there.
// Unknown (the running user) when neither can be read, or root cannot
// reach it so.
Owner installation_owner(System& system, const std::string& root);

// The running user, as an owner.
Owner running_user(System& system);

// Gives the file or directory open as `fd` to `owner` when the tool runs
// as root and `owner` is known; keeps `group` (when >= 0) instead of the
// owner's group, for a file that replaces one of that group.  Otherwise
// only sets `group` where the running user may.  Returns true when the
// file has the owner it should have now (false: a chown failed).
bool give_to_owner(System& system, int fd, const Owner& owner, int64_t group = -1);

// Gives the directory `dir`, just made, to `owner` as give_to_owner gives
// a file (never through a link).
void give_directory_to_owner(System& system, const std::string& dir, const Owner& owner);

// Gives the file or directory at `path` (one the write has just made) the
// mode and group of the file or directory at `like`, or, when there is
// none, `fallback` less the umask.  Keeping the group can fail for a user
// who is not in it; the file is then the user's own, as any new file would
// be.  Nothing on Windows.
void take_mode_and_group(System& system, const std::string& path, const std::string& like,
                         uint32_t fallback);

// Which symbolic links a write may go through.
enum class Links {
  kRefuse,        // none: a link is refused by name
  kFollowOwners,  // a link of the owner's that leads to a file or directory
                  // of the owner's (a set's directory, a DX book)
};

// Where a write of `path` goes: `path` itself when it is no link (or
// nothing is there yet); what it leads to when it is a link that `links`
// lets the write follow (a link that leads nowhere yet: the place it
// names, when the directory there is the owner's).  nullopt with `error`
// set ("PATH is a symbolic link ...", saying whose and what to do) for any
// other link.
std::optional<std::string> write_target(System& system, const std::string& path, Links links,
                                        const Owner& owner, std::string* error);

// Opens the file `path` of the installation of `owner` to read it, as a
// write of it would reach it: through a symbolic link there only when the
// link is the owner's and leads to a file of the owner's (write_target,
// Links::kFollowOwners), never waiting on a FIFO or a device; and, when
// root runs the tool, only a file that belongs to the owner, so that
// nothing another user swaps in on the way makes root read a file of
// someone else's.  A closed descriptor with `error` set ("PATH: reason",
// errno ENOENT for a file that is not there) when it cannot be opened or
// is refused.
Descriptor open_installation_file(System& system, const std::string& path, const Owner& owner,
                                  std::string* error);

// The whole text of the file `path` of the installation of `owner`, opened
// as open_installation_file opens it; nullopt with `error` set ("PATH:
// reason") when it cannot be opened or read, or holds more than `most`
// bytes (errno ENOENT when nothing is there).
std::optional<std::string> read_installation_file(System& system, const std::string& path,
                                                  const Owner& owner, size_t most,
                                                  std::string* error);

// The refusal of the link at `path`, which the tool does not make and
// does not write through: "PATH is a symbolic link (to TARGET), which
// talven-book never makes; it does not write through it: remove it, then
// run again".
std::string refused_link(System& system, const std::string& path);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_SYSTEM_OWNER_H_
