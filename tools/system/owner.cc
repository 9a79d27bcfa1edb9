/*
 * Works out which user and group an installation belongs to, hands new files to them, and decides
 * which symbolic links a read or write may pass. The Owner that installation_owner finds goes to
 * the functions that give, open or follow: its known flag decides whether root gives files away,
 * and its user is what links are checked against. To read a file, write_target settles the real
 * path, open_installation_file opens it and checks the opened file's user, and
 * read_installation_file takes the text. Refusals come back as a message in error, and the two
 * reading functions set errno as well.
 */
#include "system/owner.h"

#include <cerrno>
#include <cstring>

#include "system/guarded_directory.h"
#include "system/paths.h"

namespace talven::tools {

namespace {

// The user that owns `path` (followed when `follow`); nullopt when there is
// nothing there.
std::optional<uint32_t> user_of(System& system, const std::string& path, Follow follow) {
  FileStatus st;
  // Any failed status gives nullopt, so callers treat a path they cannot examine as not the
  // owner's.
  if (!system.status(path, follow, &st)) return std::nullopt;
  return st.user;
}

std::string user_text(uint32_t user) { return "user " + std::to_string(user); }

}  // namespace

// The user is filled in although known is false, because write_target compares link owners with it
// either way.
Owner running_user(System& system) { return Owner{system.user(), system.group(), false}; }

Owner installation_owner(System& system, const std::string& root) {
  std::string place = root.empty() ? "." : root;
  // Each pass goes one directory up, and "/" or "." ends it.
  for (;;) {
    FileStatus st;
    if (system.status(place, Follow::kYes, &st)) {
      // Root takes the owner of the directory it reaches as it holds it
      // (no other user's link followed on the way); one it cannot reach so
      // is no installation's, and nothing is given away for it.
      if (system.is_root() && st.is_directory()) {
        std::string unused;
        // The owner is then read from this open handle and not from st, as the path may lead
        // elsewhere by the time it is opened.
        const DirectoryHandle held = open_directory_path(system, place, &unused);
        FileStatus reached;
        if (!held.is_open() || !system.status_of(held.fd.get(), &reached)) {
          return running_user(system);
        }
        return Owner{reached.user, reached.group, true};
      }
      return Owner{st.user, st.group, true};
    }
    const std::string up = parent_of(place);
    // parent_of gives "." for a bare name and for "." itself, so "a/b" goes to "a", then ".", then
    // ends here.
    if (up == place) return running_user(system);
    place = up;
  }
}

bool give_to_owner(System& system, int fd, const Owner& owner, int64_t group) {
  // Signed and 64 bits wide so that -1 can mean no group was asked for: with an owner's group of
  // 1000, -1 gives 1000 and 50 gives 50.
  const int64_t wanted_group = group >= 0 ? group : static_cast<int64_t>(owner.group);
  if (system.is_root() && owner.known) return system.give(fd, owner.user, wanted_group);
  if (group >= 0 || owner.known) {
    // A user who is not in the group keeps the file in its own.
    system.give(fd, -1, wanted_group);
  }
  return true;
}

void give_directory_to_owner(System& system, const std::string& dir, const Owner& owner) {
  const DirectoryHandle held = system.open_directory(dir, Follow::kNo);
  if (held.is_open()) give_to_owner(system, held.fd.get(), owner);
}

void take_mode_and_group(System& system, const std::string& path, const std::string& like,
                         uint32_t fallback) {
  FileStatus st;
  if (system.status(like, Follow::kYes, &st)) {
    system.set_mode_at_path(path, st.mode);
    system.give_group_at_path(path, st.group);
    return;
  }
  // A fallback of 0666 under a mask of 022 sets 0644. The mask is taken off here because setting a
  // mode, unlike creating a file, does not apply it.
  system.set_mode_at_path(path, fallback & ~system.creation_mask());
}

Descriptor open_installation_file(System& system, const std::string& path, const Owner& owner,
                                  std::string* error) {
  const std::optional<std::string> target =
      write_target(system, path, Links::kFollowOwners, owner, error);
  if (!target) {
    errno = ELOOP;
    return Descriptor();
  }
  // write_target has already followed the one link it allows, so a further link at the target is
  // refused, not followed.
  Descriptor fd = system.open_regular_file(*target, Follow::kNo, error);
  if (!fd.is_open()) {
    if (errno == ELOOP) *error = refused_link(system, *target);
    return fd;
  }
  FileStatus st;
  const uint32_t expected = owner.known ? owner.user : system.user();
  // Checks the open descriptor, so the file judged is the one that will be read, whatever the path
  // names by now.
  if (system.is_root() && system.status_of(fd.get(), &st) && st.user != expected) {
    *error = path + " belongs to " + user_text(st.user) + ", not to the installation's owner (" +
             user_text(expected) + "), so talven-book, run by root, does not read it: give it "
             "to the owner (chown), then run again";
    // Closed before errno is set, since closing may change it.
    fd.reset();
    errno = EACCES;
  }
  return fd;
}

std::optional<std::string> read_installation_file(System& system, const std::string& path,
                                                  const Owner& owner, size_t most,
                                                  std::string* error) {
  const Descriptor fd = open_installation_file(system, path, owner, error);
  if (!fd.is_open()) return std::nullopt;
  // Cleared so that a failed read_all that leaves it 0 is reported as a file over the limit, not
  // as a read error.
  errno = 0;
  std::optional<std::string> text = system.read_all(fd.get(), most);
  if (!text) {
    *error = path + ": " + (errno == 0 ? std::string("larger than it may be") : error_text(errno));
    // Set only after the message has used the old value; the caller sees EIO for either cause.
    errno = EIO;
  }
  return text;
}

std::string refused_link(System& system, const std::string& path) {
  // A target that cannot be read only leaves out the part in brackets.
  const std::optional<std::string> target = system.link_target(path);
  return path + " is a symbolic link" + (target ? " (to " + *target + ")" : "") +
         ", which talven-book never makes; it does not write through it: remove it, "
         "then run again";
}

std::optional<std::string> write_target(System& system, const std::string& path, Links links,
                                        const Owner& owner, std::string* error) {
  FileStatus st;
  // A failed status also returns the path as it is, whatever the reason.
  if (!system.status(path, Follow::kNo, &st) || !st.is_link()) return path;
  if (links == Links::kRefuse) {
    *error = refused_link(system, path);
    return std::nullopt;
  }
  const auto refuse = [&](const std::string& why) {
    *error = path + " is a symbolic link " + why +
             "; a write follows only links of the installation's owner (" +
             user_text(owner.user) + ") to files of the owner's: make the link and " +
             "its target the owner's, or remove the link";
    return std::nullopt;
  };
  // st was taken without following, so this is the link's own user; what it leads to is checked
  // separately.
  if (st.user != owner.user) return refuse("of " + user_text(st.user));
  if (const std::optional<std::string> target = system.canonical(path)) {
    // canonical has resolved the links, so none is left to follow here.
    const std::optional<uint32_t> user = user_of(system, *target, Follow::kNo);
    if (!user || *user != owner.user) {
      return refuse("to " + *target + ", which belongs to " +
                    (user ? user_text(*user) : std::string("no one it can tell")));
    }
    return *target;
  }
  // A link that leads nowhere yet: the place it names, in a directory of
  // the owner's.
  const std::optional<std::string> named = system.link_target(path);
  if (!named) {
    *error = path + ": cannot read the symbolic link: " + error_text(errno);
    return std::nullopt;
  }
  // A relative target counts from the link's directory: /r/wp leading to new/wp gives /r/new/wp,
  // and /r/new must then be the owner's.
  const std::string place = is_absolute_path(*named) ? *named : joined(parent_of(path), *named);
  const std::optional<uint32_t> user = user_of(system, parent_of(place), Follow::kYes);
  if (!user || *user != owner.user) {
    return refuse("to " + place + ", in a directory that is not the owner's");
  }
  return place;
}

}  // namespace talven::tools
