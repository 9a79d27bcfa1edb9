/*
 * Makes missing directories from the top down, syncing the parent of each one it makes, and words
 * the System's failures from errno.
 */
#include "system/sync.h"

#include <cerrno>
#include <cstring>

#include "system/paths.h"

namespace talven::tools {

namespace {

// Reads errno, so call it before anything else can change it.
std::string failed(const std::string& what, const std::string& path) {
  return "cannot " + what + " " + path + ": " + error_text(errno);
}

}  // namespace

bool sync_directory(System& system, const std::string& dir, std::string* error) {
  if (system.sync_directory(dir)) return true;
  *error = failed("sync the directory", dir);
  return false;
}

bool make_directories(System& system, const std::string& dir, std::string* error,
                      const Owner& owner) {
  if (system.is_directory(dir)) return true;
  const std::string parent = parent_of(dir);
  // The recursion ends at the latest at "/" or ".", which are their own parents.
  if (parent != dir && !make_directories(system, parent, error, owner)) return false;
  if (!system.make_directory(dir)) {
    if (errno == EEXIST) return true;
    *error = failed("make the directory", dir);
    return false;
  }
  give_directory_to_owner(system, dir, owner);
  // The new name is an entry of the parent, so syncing `dir` itself would not keep it.
  return sync_directory(system, parent, error);
}

bool sync_file(System& system, int fd, const std::string& path, std::string* error) {
  if (!system.sync(fd)) {
    *error = failed("write", path);
    return false;
  }
  return true;
}

}  // namespace talven::tools
