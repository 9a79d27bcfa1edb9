#include "commit/owner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace talven::tools {

namespace {

namespace fs = std::filesystem;

std::string parent_of(const std::string& path) {
  const fs::path p(path);
  return p.has_parent_path() ? p.parent_path().string() : ".";
}

// The user that owns `path` (followed when `follow`); nullopt when there is
// nothing there.
std::optional<uint32_t> user_of(const std::string& path, bool follow) {
  struct stat st;
  if ((follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0) return std::nullopt;
  return static_cast<uint32_t>(st.st_uid);
}

std::string user_text(uint32_t user) { return "user " + std::to_string(user); }

}  // namespace

Owner running_user() {
  return Owner{static_cast<uint32_t>(geteuid()), static_cast<uint32_t>(getegid()), false};
}

bool runs_as_root() { return geteuid() == 0; }

Owner installation_owner(const std::string& root) {
  std::string place = root.empty() ? "." : root;
  // Each pass goes one directory up, and "/" or "." ends it.
  for (;;) {
    struct stat st;
    if (stat(place.c_str(), &st) == 0) {
      return Owner{static_cast<uint32_t>(st.st_uid), static_cast<uint32_t>(st.st_gid), true};
    }
    const std::string up = parent_of(place);
    if (up == place) return running_user();
    place = up;
  }
}

bool give_to_owner(int fd, const Owner& owner, int64_t group) {
  const gid_t wanted_group = group >= 0 ? static_cast<gid_t>(group)
                                        : static_cast<gid_t>(owner.group);
  if (runs_as_root() && owner.known) {
    return fchown(fd, static_cast<uid_t>(owner.user), wanted_group) == 0;
  }
  if (group >= 0 || owner.known) {
    // A user who is not in the group keeps the file in its own.
    if (fchown(fd, static_cast<uid_t>(-1), wanted_group) != 0) {
    }
  }
  return true;
}

void give_directory_to_owner(const std::string& dir, const Owner& owner) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    give_to_owner(fd, owner);
    close(fd);
  }
}

std::string refused_link(const std::string& path) {
  std::error_code ec;
  const fs::path target = fs::read_symlink(path, ec);
  return path + " is a symbolic link" + (ec ? "" : " (to " + target.string() + ")") +
         ", which talven-book never makes; it does not write through it: remove it, "
         "then run again";
}

std::optional<std::string> write_target(const std::string& path, Links links,
                                        const Owner& owner, std::string* error) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  if (links == Links::kRefuse) {
    *error = refused_link(path);
    return std::nullopt;
  }
  const auto refuse = [&](const std::string& why) {
    *error = path + " is a symbolic link " + why +
             "; a write follows only links of the installation's owner (" +
             user_text(owner.user) + ") to files of the owner's: make the link and " +
             "its target the owner's, or remove the link";
    return std::nullopt;
  };
  if (static_cast<uint32_t>(st.st_uid) != owner.user) {
    return refuse("of " + user_text(static_cast<uint32_t>(st.st_uid)));
  }
  std::error_code ec;
  const fs::path target = fs::canonical(path, ec);
  if (!ec) {
    const std::optional<uint32_t> user = user_of(target.string(), false);
    if (!user || *user != owner.user) {
      return refuse("to " + target.string() + ", which belongs to " +
                    (user ? user_text(*user) : std::string("no one it can tell")));
    }
    return target.string();
  }
  // A link that leads nowhere yet: the place it names, in a directory of
  // the owner's.
  const fs::path named = fs::read_symlink(path, ec);
  if (ec) {
    *error = path + ": cannot read the symbolic link: " + ec.message();
    return std::nullopt;
  }
  const std::string place =
      (named.is_absolute() ? named : fs::path(parent_of(path)) / named).string();
  const std::optional<uint32_t> user = user_of(parent_of(place), true);
  if (!user || *user != owner.user) {
    return refuse("to " + place + ", in a directory that is not the owner's");
  }
  return place;
}

}  // namespace talven::tools
