#include "setup/default_form.h"

#include <filesystem>


namespace talven::tools {

namespace fs = std::filesystem;

bool default_is_copy() { return false; }

bool look_at_default(const std::string& path, const std::string& config, DefaultFound* found,
                     std::string* /*error*/) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  found->there = status.type() != fs::file_type::not_found;
  found->directory = fs::is_directory(status);
  // What a run would read there: nothing when it leads nowhere.
  found->leads_somewhere = found->there && fs::exists(path, ec);
  if (found->there) {
    found->before = fs::is_symlink(status) ? fs::read_symlink(path, ec).string() : path;
    if (!found->leads_somewhere) found->before += " (gone)";
  }
  found->same = found->leads_somewhere && fs::equivalent(path, config, ec);
  return true;
}

NewFile make_default(const std::string& path, const std::string& config,
                     const DefaultFound& /*found*/, std::string* error) {
  return create_new_link(path, config, error);
}

bool replace_default(const std::string& path, const std::string& config,
                     const DefaultFound& /*found*/, std::string* error) {
  return switch_in_link(path, config, error);
}

}  // namespace talven::tools
