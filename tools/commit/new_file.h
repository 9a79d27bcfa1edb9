// Files that are made once and never replaced: the small text files of a
// new installation; and the links that point a user or a system at an
// installation, made once or switched in whole.
//
// `create_new_file` writes the whole file, syncs it, and only then gives it
// its name, with a link that fails when the name is taken.  So a reader
// finds the file complete or not at all, a file that was there already
// (or appeared meanwhile) is never touched, and an interrupted or failed
// write leaves nothing under the name.  The file is written unnamed where
// the file system can make such files; elsewhere under a hidden name
// beside the final one (".NAME.tmp-PID-XXXXXX", locked while it is there,
// as every temporary of the tool is: system/temporaries.h), which is
// removed again.
//
// The default configuration files (platform/config_places.h) are symbolic
// links to an installation's talven.CFG.  `create_new_link` never touches a
// name that is taken, and `switch_in_link` makes the new link under a
// hidden name beside the old one (removed on an interrupt) and renames it
// over the old, so a run finds the old link or the new one, never none.
// The directory is synced after either.
#ifndef TALVEN_TOOLS_COMMIT_NEW_FILE_H_
#define TALVEN_TOOLS_COMMIT_NEW_FILE_H_

#include <optional>
#include <string>
#include <string_view>

#include "system/owner.h"
#include "system/system.h"

namespace talven::tools {

enum class NewFile {
  kCreated,  // the file now holds the bytes, synced with its directory
  kExists,   // something has that name already; nothing was changed
  kFailed,   // it could not be written; nothing was left behind
};

// How the file is written before it is named.  kUnnamedFirst falls back
// to kHiddenName where the file system has no unnamed files.
enum class NewFileWay { kUnnamedFirst, kHiddenName };

// Creates the file `path` (its directory must exist) holding `bytes`, with
// mode 0644 before the umask and given to `owner` (system/owner.h; the
// running user when none is given), unless the name is taken.  On
// kFailed, `error` says what failed and why.
NewFile create_new_file(System& system, const std::string& path, std::string_view bytes,
                        std::string* error, NewFileWay way = NewFileWay::kUnnamedFirst,
                        std::optional<Owner> owner = std::nullopt);

// Makes `path` (its directory must exist) a symbolic link to `target`
// unless the name is taken.  Returns kCreated, kExists (nothing was
// changed) or kFailed with `error` saying what failed and why.
NewFile create_new_link(System& system, const std::string& path, const std::string& target,
                        std::string* error);

// Makes `path` a symbolic link to `target` in place of the file or link
// there (or of nothing).  Returns true when the link is in place; false
// with `error` set when it cannot be made or renamed there (a directory
// in its place, say), and then `path` is as it was and no hidden link is
// left.
bool switch_in_link(System& system, const std::string& path, const std::string& target,
                    std::string* error);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_COMMIT_NEW_FILE_H_
