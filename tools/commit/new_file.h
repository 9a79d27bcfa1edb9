// Files that are made once and never replaced: the small text files of a
// new installation.
//
// `create_new_file` writes the whole file, syncs it, and only then gives it
// its name, with a link that fails when the name is taken.  So a reader
// finds the file complete or not at all, a file that was there already
// (or appeared meanwhile) is never touched, and an interrupted or failed
// write leaves nothing under the name.  The file is written unnamed where
// the file system can make such files; elsewhere under a hidden name
// beside the final one (".NAME.tmp-PID-XXXXXX", locked while it is there,
// as every temporary of the tool is: commit/temporaries.h), which is
// removed again.
#ifndef TALVEN_TOOLS_COMMIT_NEW_FILE_H_
#define TALVEN_TOOLS_COMMIT_NEW_FILE_H_

#include <string>
#include <string_view>

#include "commit/owner.h"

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
// mode 0644 before the umask and given to `owner` (commit/owner.h), unless
// the name is taken.  On kFailed, `error` says what failed and why.
NewFile create_new_file(const std::string& path, std::string_view bytes,
                        std::string* error,
                        NewFileWay way = NewFileWay::kUnnamedFirst,
                        const Owner& owner = running_user());

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_COMMIT_NEW_FILE_H_
