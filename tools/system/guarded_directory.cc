/*
 * Reaches directories one name at a time and returns them as open handles, so that later steps
 * work on the directory opened and not on a path looked up again. A run starts with
 * `open_directory_path`, which for root goes through the recursive `walk_as_root`; `open_below`
 * then goes down from a held directory and has `directory_refusal` judge each one it enters.
 * Failures come back as a closed handle with `error` set, or as a non-empty text from
 * `directory_refusal`. Much of the error text is built from `errno`, so a call placed between a
 * failure and its message can change the reason given.
 */
#include "system/guarded_directory.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "system/paths.h"

namespace talven::tools {

namespace {

std::string user_text(uint32_t user) { return "user " + std::to_string(user); }

}  // namespace

namespace {

// Root's walk of `path` (absolute, lexically normal), `depth` links deep.
DirectoryHandle walk_as_root(System& system, const std::string& path, int depth,
                             const std::string& given, std::string* error) {
  // `depth` grows by one per link followed, so 40 links are followed and the 41st ends the walk.
  // This stops links that lead to each other; `errno` is set by hand because the message reads it.
  if (depth > 40) {
    errno = ELOOP;
    *error = "cannot open the directory " + given + ": " + error_text(errno);
    return DirectoryHandle();
  }
  DirectoryHandle held = system.open_directory("/", Follow::kNo);
  std::vector<std::string> names;
  // Starts after the leading '/' and drops empty names: "/srv/app" gives "srv" and "app", while
  // "/" gives no names and the root directory itself is returned.
  for (size_t at = 1; at <= path.size();) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    if (end > at) names.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  for (size_t i = 0; i < names.size() && held.is_open(); ++i) {
    const std::string& name = names[i];
    DirectoryHandle next = system.open_directory_at(held, name);
    if (next.is_open()) {
      held = std::move(next);
      continue;
    }
    FileStatus link;
    const std::optional<std::string> target = system.link_target_at(held, name);
    if (!system.status_at(held, name, &link) || !link.is_link() || !target) {
      *error = "cannot open the directory " + given + ": " + error_text(errno);
      return DirectoryHandle();
    }
    // Through the link: its target, then the names after it.
    std::string rest = *target;
    // With /srv/a/b where `a` is a link, the target "/data" gives "/data/b", and the relative
    // target "data" gives "data/b", placed below `held`. Either is walked again from "/", so links
    // inside the target meet the same checks.
    for (size_t j = i + 1; j < names.size(); ++j) rest += "/" + names[j];
    const std::string through = is_absolute_path(*target) ? rest : entry_path(held, rest);
    DirectoryHandle reached =
        walk_as_root(system, lexically_normal(through), depth + 1, given, error);
    if (!reached.is_open()) return reached;
    FileStatus st;
    // `reached` is the end of the whole remaining path, and its owner is read from the open
    // handle, so a later swap of names can't alter the answer. A link of user 1000 passes only if
    // that directory is user 1000's; root's links skip the test.
    if (link.user != 0 && (!system.status_of(reached.fd.get(), &st) || st.user != link.user)) {
      *error = given + " is reached through " + entry_path(held, name) + ", a symbolic link of " +
               user_text(link.user) + " to a directory of " + user_text(st.user) +
               ", which root follows no further: another user could turn it elsewhere while "
               "root writes; name the directory itself";
      return DirectoryHandle();
    }
    reached.path = given;
    return reached;
  }
  if (!held.is_open()) {
    *error = "cannot open the directory " + given + ": " + error_text(errno);
    return held;
  }
  held.path = given;
  return held;
}

}  // namespace

DirectoryHandle open_directory_path(System& system, const std::string& path, std::string* error) {
  if (!system.is_root()) {
    DirectoryHandle dir = system.open_directory(path, Follow::kYes);
    if (!dir.is_open()) *error = "cannot open the directory " + path + ": " + error_text(errno);
    return dir;
  }
  std::string full = lexically_normal(system.absolute(path));
  while (full.size() > 1 && full.back() == '/') full.pop_back();
  return walk_as_root(system, full, 0, path, error);
}

uint32_t mode_of(System& system, const DirectoryHandle& dir) {
  FileStatus st;
  // 0 has no write bit for others, so an anchor whose mode can't be read makes `directory_refusal`
  // stricter, not looser.
  return system.status_of(dir.fd.get(), &st) ? st.mode : 0;
}

std::string directory_refusal(System& system, const DirectoryHandle& dir, const Owner& owner,
                              Trust trust, uint32_t anchor_mode) {
  FileStatus st;
  if (!system.status_of(dir.fd.get(), &st)) {
    return "cannot tell whose the directory " + dir.path + " is: " + error_text(errno);
  }
  const uint32_t expected = owner.known ? owner.user : system.user();
  // With owner 1000 and root running, kReached accepts directories of 1000 and of 0, kByPath only
  // those of 1000.
  const bool owners = st.user == expected ||
                      (trust == Trust::kReached && (st.user == system.user() || st.user == 0));
  if (!owners) {
    return dir.path + " belongs to " + user_text(st.user) + ", not to the installation's owner (" +
           user_text(expected) + "), so talven-book writes nothing in it: give it to the owner "
           "(chown), or remove it, then run again";
  }
  // Only the bit for others counts: below an anchor of 0755, 0777 is refused and 0775 passes.
  if ((st.mode & 0002) != 0 && (anchor_mode & 0002) == 0) {
    return dir.path + " may be written in by every user, and the installation's directory may "
           "not, so another user could plant what talven-book would act on there; it writes "
           "nothing in it until that is taken away (chmod o-w " + dir.path + ")";
  }
  return "";
}

DirectoryHandle open_below(System& system, const DirectoryHandle& from,
                           const std::string& relative, const Owner& owner, bool make,
                           std::string* error) {
  const std::optional<std::vector<std::string>> names = relative_names(relative);
  if (!names) {
    *error = relative + " is not a place below " + from.path;
    return DirectoryHandle();
  }
  // Read once, before the walk; `from` itself is not judged here, only the directories below it.
  const uint32_t anchor_mode = mode_of(system, from);
  // `held` is the directory reached so far; the first pass starts at
  // `from`, which the caller holds, so it is opened again as "." to be
  // one of our own.
  DirectoryHandle held = system.open_directory_at(from, ".");
  held.path = from.path;
  if (!held.is_open()) {
    *error = "cannot open the directory " + from.path + ": " + error_text(errno);
    return DirectoryHandle();
  }
  for (const std::string& name : *names) {
    DirectoryHandle next = system.open_directory_at(held, name);
    if (!next.is_open() && errno == ENOENT && make) {
      // EEXIST means another run made the name first; the open that follows takes what is there.
      if (!system.make_directory_at(held, name) && errno != EEXIST) {
        *error = "cannot make the directory " + next.path + ": " + error_text(errno);
        return DirectoryHandle();
      }
      next = system.open_directory_at(held, name);
      if (next.is_open()) {
        give_to_owner(system, next.fd.get(), owner);
        // The new name is an entry of `held`, so the parent is what must reach the disk.
        if (!system.sync_held(held)) {
          *error = "cannot sync the directory " + held.path + ": " + error_text(errno);
          return DirectoryHandle();
        }
      }
    }
    if (!next.is_open()) {
      FileStatus st;
      // Opening a link without following it can fail with either code, so the entry itself is
      // asked which it was.
      if (errno == ELOOP || errno == ENOTDIR) {
        if (system.status_at(held, name, &st) && st.is_link()) {
          *error = refused_link(system, next.path);
        } else {
          *error = next.path + " is not a directory";
        }
      } else {
        *error = "cannot open the directory " + next.path + ": " + error_text(errno);
      }
      return DirectoryHandle();
    }
    // Judged before `held` moves on, so nothing is opened or made below a refused directory.
    if (std::string why = directory_refusal(system, next, owner, Trust::kReached, anchor_mode);
        !why.empty()) {
      *error = why;
      return DirectoryHandle();
    }
    held = std::move(next);
  }
  return held;
}

}  // namespace talven::tools
