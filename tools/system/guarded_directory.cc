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

uint32_t mode_of(System& system, const DirectoryHandle& dir) {
  FileStatus st;
  return system.status_of(dir.fd.get(), &st) ? st.mode : 0;
}

std::string directory_refusal(System& system, const DirectoryHandle& dir, const Owner& owner,
                              Trust trust, uint32_t anchor_mode) {
  FileStatus st;
  if (!system.status_of(dir.fd.get(), &st)) {
    return "cannot tell whose the directory " + dir.path + " is: " + std::strerror(errno);
  }
  const uint32_t expected = owner.known ? owner.user : system.user();
  const bool owners = st.user == expected ||
                      (trust == Trust::kReached && (st.user == system.user() || st.user == 0));
  if (!owners) {
    return dir.path + " belongs to " + user_text(st.user) + ", not to the installation's owner (" +
           user_text(expected) + "), so talven-book writes nothing in it: give it to the owner "
           "(chown), or remove it, then run again";
  }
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
  const uint32_t anchor_mode = mode_of(system, from);
  // `held` is the directory reached so far; the first pass starts at
  // `from`, which the caller holds, so it is opened again as "." to be
  // one of our own.
  DirectoryHandle held = system.open_directory_at(from, ".");
  held.path = from.path;
  if (!held.is_open()) {
    *error = "cannot open the directory " + from.path + ": " + std::strerror(errno);
    return DirectoryHandle();
  }
  for (const std::string& name : *names) {
    DirectoryHandle next = system.open_directory_at(held, name);
    if (!next.is_open() && errno == ENOENT && make) {
      if (!system.make_directory_at(held, name) && errno != EEXIST) {
        *error = "cannot make the directory " + next.path + ": " + std::strerror(errno);
        return DirectoryHandle();
      }
      next = system.open_directory_at(held, name);
      if (next.is_open()) {
        give_to_owner(system, next.fd.get(), owner);
        if (!system.sync_held(held)) {
          *error = "cannot sync the directory " + held.path + ": " + std::strerror(errno);
          return DirectoryHandle();
        }
      }
    }
    if (!next.is_open()) {
      FileStatus st;
      if (errno == ELOOP || errno == ENOTDIR) {
        if (system.status_at(held, name, &st) && st.is_link()) {
          *error = refused_link(system, next.path);
        } else {
          *error = next.path + " is not a directory";
        }
      } else {
        *error = "cannot open the directory " + next.path + ": " + std::strerror(errno);
      }
      return DirectoryHandle();
    }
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
