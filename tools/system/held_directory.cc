#include "system/held_directory.h"

#include <cerrno>
#include <cstring>
#include <random>

#include "system/guarded_directory.h"
#include "system/lock.h"
#include "system/paths.h"
#include "system/sync.h"
#include "system/temporaries.h"

namespace talven::tools {

namespace {

std::string failed(const std::string& what, const std::string& path) {
  return "cannot " + what + " " + path + ": " + error_text(errno);
}

// The six characters that make a temporary's name unique.
std::string unique_suffix() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::string suffix;
  for (int i = 0; i < 6; ++i) suffix += kLetters[random() % (sizeof kLetters - 1)];
  return suffix;
}

}  // namespace

bool HeldDirectory::open(System& system, const std::string& path, const Owner& owner, Use use,
                         std::string* error) {
  system_ = &system;
  path_ = path;
  owner_ = owner;
  dir_ = DirectoryHandle();
  // The directory above is the installation's, named as the user gave it;
  // the cache is opened relative to it, never through a link.
  std::string above = parent_path(path);
  if (above.empty()) above = ".";
  const DirectoryHandle parent = open_directory_path(system, above, error);
  if (!parent.is_open()) return false;
  // Written for a known owner, the directory above is the owner's: one
  // whose name was given to another user's directory meanwhile is refused.
  if (use == Use::kWrite && owner_.known) {
    if (std::string why = directory_refusal(system, parent, owner_, Trust::kByPath,
                                            mode_of(system, parent));
        !why.empty()) {
      *error = why;
      return false;
    }
  }
  const std::string name = file_name(path);
  dir_ = system.open_directory_at(parent, name);
  if (!dir_.is_open() && errno == ENOENT && use == Use::kWrite) {
    if (!system.make_directory_at(parent, name) && errno != EEXIST) {
      *error = failed("make the directory", path);
      return false;
    }
    dir_ = system.open_directory_at(parent, name);
    // Made by this run: the owner's.  (One that was there keeps its
    // owner, group and mode: a cache the owner shares with a group.)
    if (dir_.is_open()) {
      give_to_owner(system, dir_.fd.get(), owner_);
      if (!system.sync_held(parent)) {
        *error = failed("sync the directory", above);
        dir_ = DirectoryHandle();
        return false;
      }
    }
  }
  if (!dir_.is_open()) {
    FileStatus st;
    if (system.status_at(parent, name, &st) && st.is_link()) {
      *error = refused_link(system, path);
    } else if (errno == ENOTDIR) {
      *error = path + " is not a directory";
    } else {
      *error = failed("open the directory", path);
    }
    dir_ = DirectoryHandle();
    return false;
  }
  dir_.path = path;
  if (use == Use::kWrite) {
    const std::string why =
        directory_refusal(system, dir_, owner_, Trust::kReached, mode_of(system, parent));
    if (!why.empty()) {
      *error = why;
      dir_ = DirectoryHandle();
      return false;
    }
  }
  return true;
}

std::string HeldDirectory::path_of(std::string_view name) const {
  return path_ + "/" + std::string(name);
}

HeldDirectory::Entry HeldDirectory::entry(std::string_view name) const {
  FileStatus st;
  Entry found;
  if (!system_->status_at(dir_, name, &st)) return found;
  if (st.is_link()) {
    found.kind = Entry::Kind::kLink;
  } else if (st.is_file()) {
    found.kind = Entry::Kind::kFile;
    found.size = st.size;
  } else {
    found.kind = Entry::Kind::kOther;
  }
  return found;
}

std::vector<std::string> HeldDirectory::names() const {
  std::vector<std::string> found;
  if (!system_->names_at(dir_, &found)) found.clear();
  return found;
}

// Opens `name` for `access`, never through a link: a link is refused by
// name, anything but a regular file too.
Descriptor HeldDirectory::open_regular(std::string_view name, System::Access access,
                                       std::string* error) const {
  const std::string path = path_of(name);
  Descriptor fd = system_->open_at(dir_, name, access);
  if (!fd.is_open()) {
    *error = errno == ELOOP ? refused_link(*system_, path) : failed("open", path);
    return fd;
  }
  FileStatus st;
  if (!system_->status_of(fd.get(), &st) || !st.is_file()) {
    *error = path + " is not a regular file";
    fd.reset();
  }
  return fd;
}

Descriptor HeldDirectory::open_to_read(std::string_view name, std::string* error) const {
  return open_regular(name, System::Access::kRead, error);
}

std::optional<std::string> HeldDirectory::read_small(std::string_view name, size_t most) const {
  std::string error;
  const Descriptor fd = open_to_read(name, &error);
  if (!fd.is_open()) return std::nullopt;
  return system_->read_all(fd.get(), most);
}

Descriptor HeldDirectory::open_to_append(std::string_view name, std::string* error) const {
  Descriptor fd = open_regular(name, System::Access::kAppend, error);
  FileStatus st;
  if (fd.is_open() && system_->status_of(fd.get(), &st) && st.links > 1) {
    *error = path_of(name) + " has " + std::to_string(st.links) +
             " names (a hard link), which no file the tool makes has, so it is not written to";
    fd.reset();
  }
  return fd;
}

Descriptor HeldDirectory::create(std::string_view name, std::string* error) const {
  Descriptor fd = system_->open_at(dir_, name, System::Access::kCreateNew);
  if (!fd.is_open()) {
    *error = failed("make", path_of(name));
    return fd;
  }
  give_to_owner(*system_, fd.get(), owner_);
  return fd;
}

Descriptor HeldDirectory::open_lock(std::string_view name, std::string* error) const {
  // Made by this run, it is the owner's; one that is there is only read,
  // whoever's it is: its owner and contents stay as they are.
  Descriptor fd = system_->open_at(dir_, name, System::Access::kCreateNew);
  if (fd.is_open()) {
    give_to_owner(*system_, fd.get(), owner_);
    return fd;
  }
  if (errno != EEXIST) {
    *error = failed("make", path_of(name));
    return fd;
  }
  return open_regular(name, System::Access::kRead, error);
}

bool HeldDirectory::rename(std::string_view from, std::string_view to, std::string* error) const {
  if (!system_->rename_at(dir_, from, to, System::Replace::kYes)) {
    *error = failed("rename", path_of(from)) + " (to " + path_of(to) + ")";
    return false;
  }
  return true;
}

bool HeldDirectory::remove(std::string_view name, std::string* error) const {
  if (!system_->remove_at(dir_, name) && errno != ENOENT) {
    *error = failed("remove", path_of(name));
    return false;
  }
  return true;
}

bool HeldDirectory::sync(std::string* error) const {
  if (!system_->sync_held(dir_)) {
    *error = failed("sync the directory", path_);
    return false;
  }
  return true;
}

bool HeldDirectory::replace_file(std::string_view name, std::string_view text,
                                 std::string* error) const {
  // The temporary's name has the form of every temporary of the tool, so a
  // run killed here leaves what the next write in this directory removes.
  std::string temp;
  Descriptor fd;
  // Each pass tries a fresh name; a name that is taken (by a link too) is
  // never opened.
  for (int attempt = 0; attempt < 100 && !fd.is_open(); ++attempt) {
    // "./.NAME.tmp-PID-XXXXXX", without "./" and with the X's filled in.
    const std::string pattern = temporary_pattern(*system_, ".", std::string(name));
    temp = pattern.substr(2, pattern.size() - 2 - 6) + unique_suffix();
    fd = system_->open_at(dir_, temp, System::Access::kCreateNew);
    if (!fd.is_open() && errno != EEXIST) break;
  }
  if (!fd.is_open()) {
    *error = failed("write a temporary file beside", path_of(name));
    return false;
  }
  const std::string temp_path = path_of(temp);
  // Held until it is renamed or removed, so that no other write takes it
  // for the leftover of a killed one.
  Lock held;
  std::string unused;
  held.lock_existing(*system_, temp_path, &unused);
  system_->track_temporary(temp_path, Temporary::kFile);
  give_to_owner(*system_, fd.get(), owner_);
  const auto drop = [&](const std::string& why) {
    *error = why;
    fd.reset();
    system_->remove_at(dir_, temp);
    system_->untrack_temporary(temp_path);
    return false;
  };
  if (!system_->write_all(fd.get(), text) || !system_->sync(fd.get())) {
    return drop(failed("write", temp_path));
  }
  fd.reset();  // Windows renames no file that is open without sharing
  if (!rename(temp, name, error)) return drop(*error);
  system_->untrack_temporary(temp_path);
  return sync(error);
}

}  // namespace talven::tools
