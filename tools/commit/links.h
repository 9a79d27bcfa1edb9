// Symbolic links that point a user or a system at an installation: made
// once, or switched in by one rename.
//
// The default configuration files (platform/config_places.h) are links to
// an installation's talven.CFG, so that a run started anywhere reads the
// file the installation keeps current.  A link is made whole or not at all:
// `create_new_link` never touches a name that is taken, and `switch_in_link`
// makes the new link under a hidden name beside the old one
// (".NAME.tmp-PID-XXXXXX", removed on an interrupt) and renames it over the
// old, so a run finds the old link or the new one, never none.  The
// directory is synced after either.
#ifndef TALVEN_TOOLS_COMMIT_LINKS_H_
#define TALVEN_TOOLS_COMMIT_LINKS_H_

#include <string>

#include "commit/new_file.h"

namespace talven::tools {

// Makes `path` (its directory must exist) a symbolic link to `target`
// unless the name is taken.  Returns kCreated, kExists (nothing was
// changed) or kFailed with `error` saying what failed and why.
NewFile create_new_link(const std::string& path, const std::string& target,
                        std::string* error);

// Makes `path` a symbolic link to `target` in place of the file or link
// there (or of nothing).  Returns true when the link is in place; false
// with `error` set when it cannot be made or renamed there (a directory
// in its place, say), and then `path` is as it was and no hidden link is
// left.
bool switch_in_link(const std::string& path, const std::string& target,
                    std::string* error);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_COMMIT_LINKS_H_
