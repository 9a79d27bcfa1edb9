#include "setup/default_config.h"

#include <filesystem>

#include "commit/new_file.h"
#include "commit/sync.h"
#include "platform/path.h"

namespace talven::tools {

namespace {

namespace fs = std::filesystem;

bool same_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

}  // namespace

DefaultConfig point_default_config(const std::string& default_path,
                                   const std::string& config, DefaultWish wish) {
  DefaultConfig result;
  if (default_path.empty() || wish == DefaultWish::kLeave) return result;
  // The name the program would find, in any case.
  result.path = map_path(default_path);
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(result.path, ec);
  const bool there = status.type() != fs::file_type::not_found;
  // What a run would read there: nothing when it leads nowhere.
  const bool leads_somewhere = there && fs::exists(result.path, ec);
  if (there) {
    result.before = fs::is_symlink(status) ? fs::read_symlink(result.path, ec).string()
                                           : result.path;
    if (!leads_somewhere) result.before += " (gone)";
  }
  if (leads_somewhere && same_file(result.path, config)) {
    result.state = DefaultConfig::State::kAlready;
    return result;
  }
  if (leads_somewhere && wish == DefaultWish::kIfNone) {
    result.state = DefaultConfig::State::kKept;
    return result;
  }
  if (fs::is_directory(status)) {
    result.state = DefaultConfig::State::kFailed;
    result.error = result.path + " is a directory, so it cannot point at " + config +
                   "; remove it, or leave the default as it is with --no-default";
    return result;
  }
  if (!make_directories(fs::path(result.path).parent_path(), &result.error)) {
    result.state = DefaultConfig::State::kFailed;
    return result;
  }
  if (!there) {
    switch (create_new_link(result.path, config, &result.error)) {
      case NewFile::kCreated:
        result.state = DefaultConfig::State::kMade;
        return result;
      case NewFile::kExists:
        // Made by someone else meanwhile: theirs is kept.
        result.state = DefaultConfig::State::kKept;
        result.before = result.path;
        return result;
      case NewFile::kFailed:
        result.state = DefaultConfig::State::kFailed;
        return result;
    }
  }
  result.state = switch_in_link(result.path, config, &result.error)
                     ? DefaultConfig::State::kReplaced
                     : DefaultConfig::State::kFailed;
  return result;
}

}  // namespace talven::tools
