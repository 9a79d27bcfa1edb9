#include "setup/default_form.h"

#include <cerrno>

namespace talven::tools {

bool default_is_copy() { return false; }

bool look_at_default(System& system, const std::string& path, const std::string& config,
                     DefaultFound* found, std::string* /*error*/) {
  FileStatus status;
  // Anything but a name that is not there stands there, even what cannot
  // be looked at.
  found->there = system.status(path, Follow::kNo, &status) || (errno != ENOENT && errno != ENOTDIR);
  found->directory = status.is_directory();
  // What a run would read there: nothing when it leads nowhere.
  found->leads_somewhere = found->there && system.exists(path);
  if (found->there) {
    found->before = status.is_link() ? system.link_target(path).value_or("") : path;
    if (!found->leads_somewhere) found->before += " (gone)";
  }
  found->same = found->leads_somewhere && system.same_file(path, config);
  return true;
}

NewFile make_default(System& system, const std::string& path, const std::string& config,
                     const DefaultFound& /*found*/, std::string* error) {
  return create_new_link(system, path, config, error);
}

bool replace_default(System& system, const std::string& path, const std::string& config,
                     const DefaultFound& /*found*/, std::string* error) {
  return switch_in_link(system, path, config, error);
}

}  // namespace talven::tools
