// A directory held open, whose files are made, opened, renamed and
// removed relative to it and never through a symbolic link: for the
// installation's cache, where others may be allowed to write too.
//
// The directory is opened once, refusing a link, so every later step
// happens in that directory even should its name be given to another one
// meanwhile.  Each file is opened with O_NOFOLLOW: a link found where the
// tool reads or writes is refused, by name (system/owner.h
// `refused_link`), and nothing is created, appended to or replaced
// through it.  What the tool makes here is given to the installation's
// owner when root runs it.  The calls are the System's relative to the
// directory's handle (system/system.h); on Windows, for now, they name the
// entry by the directory's path.
//
// Calling sequence: `open` once (nothing else may be called before it
// succeeded); then any of the calls below, in any order, each complete in
// itself; the directory is let go with the object.  The object holds the
// System it was opened with, which must outlive it.
#ifndef TALVEN_TOOLS_SYSTEM_HELD_DIRECTORY_H_
#define TALVEN_TOOLS_SYSTEM_HELD_DIRECTORY_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/owner.h"
#include "system/system.h"

namespace talven::tools {

class HeldDirectory {
 public:
  // kWrite: opens the directory `path` relative to the directory above it
  // (never through a link), making it (mode 0777 less the umask) when it
  // is missing; one made, and everything made in it later, is given to
  // `owner` when root runs the tool; one that is there must be fit for a
  // write (system/guarded_directory.h: the owner's, the running user's or
  // root's, and not writable by every user unless the directory above
  // is).  kRead: opens it only to read what is there, changing nothing.
  // Returns false with `error` set when `path` is a link or no directory,
  // is not fit for a write, or cannot be made or opened (kRead: is
  // missing).
  enum class Use { kRead, kWrite };
  bool open(System& system, const std::string& path, const Owner& owner, Use use,
            std::string* error);
  bool is_open() const { return dir_.is_open(); }

  const std::string& path() const { return path_; }
  // "DIR/NAME", for messages.
  std::string path_of(std::string_view name) const;

  // What the entry `name` is, not following a link.
  struct Entry {
    enum class Kind { kMissing, kFile, kLink, kOther };
    Kind kind = Kind::kMissing;
    int64_t size = -1;  // kFile: its size in bytes
  };
  Entry entry(std::string_view name) const;

  // The names of the entries, without "." and "..".
  std::vector<std::string> names() const;

  // Opens the existing file `name` to read it.  Returns a closed
  // descriptor with `error` set when it is missing, a link (refused by
  // name), not a regular file, or cannot be opened.
  Descriptor open_to_read(std::string_view name, std::string* error) const;

  // The whole text of the small file `name`, read as open_to_read opens
  // it; nullopt when it cannot be read or holds more than `most` bytes.
  std::optional<std::string> read_small(std::string_view name, size_t most) const;

  // Opens the existing regular file `name` to append to it.  Same errors,
  // and a file of more than one name is refused.
  Descriptor open_to_append(std::string_view name, std::string* error) const;

  // Makes the file `name` anew (mode 0644 less the umask), given to the
  // owner.  Fails when anything has that name, a link included.
  Descriptor create(std::string_view name, std::string* error) const;

  // Opens the file `name` to lock it, making it empty when missing (never
  // through a link), given to the owner; one that is there is opened to
  // read only and left as it is, so an old lock file of another user's
  // that the running user may read serves too.
  Descriptor open_lock(std::string_view name, std::string* error) const;

  // Renames `from` to `to`, replacing what `to` is (a link is replaced,
  // not followed).
  bool rename(std::string_view from, std::string_view to, std::string* error) const;

  // Removes the entry `name` (a link is removed, not what it leads to).
  // True when it is gone, or was not there.
  bool remove(std::string_view name, std::string* error) const;

  // Syncs the directory's entries.
  bool sync(std::string* error) const;

  // Replaces the file `name` by one holding `text`, whole or not at all:
  // written to a hidden temporary beside it (system/temporaries.h), synced,
  // renamed over `name` and the directory synced.  Returns false with
  // `error` set when any step fails; `name` is then as it was (unless only
  // the last sync failed, which `error` says).
  bool replace_file(std::string_view name, std::string_view text, std::string* error) const;

  System& system() const { return *system_; }

 private:
  Descriptor open_regular(std::string_view name, System::Access access,
                          std::string* error) const;
  System* system_ = nullptr;
  std::string path_;
  Owner owner_;
  DirectoryHandle dir_;
};

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_SYSTEM_HELD_DIRECTORY_H_
