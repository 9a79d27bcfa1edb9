#include "setup/default_config.h"

#include "setup/default_form.h"
#include "system/paths.h"
#include "system/program_names.h"
#include "system/sync.h"

namespace talven::tools {

DefaultConfig point_default_config(System& system, const std::string& default_path,
                                   const std::string& config, DefaultWish wish) {
  DefaultConfig result;
  result.copy = default_is_copy();
  if (default_path.empty() || wish == DefaultWish::kLeave) return result;
  // The name the program would find, in any case, as its directory lists it.
  result.path = host_name(default_path);
  DefaultFound found;
  if (!look_at_default(system, result.path, config, &found, &result.error)) {
    result.state = DefaultConfig::State::kFailed;
    return result;
  }
  result.before = found.before;
  if (found.same) {
    result.state = DefaultConfig::State::kAlready;
    return result;
  }
  if (found.leads_somewhere && wish == DefaultWish::kIfNone) {
    result.state = DefaultConfig::State::kKept;
    return result;
  }
  if (found.directory) {
    result.state = DefaultConfig::State::kFailed;
    result.error = result.path + " is a directory, so it cannot point at " + config +
                   "; remove it, or leave the default as it is with --no-default";
    return result;
  }
  if (!make_directories(system, parent_path(result.path), &result.error,
                        running_user(system))) {
    result.state = DefaultConfig::State::kFailed;
    return result;
  }
  if (!found.there) {
    switch (make_default(system, result.path, config, found, &result.error)) {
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
  result.state = replace_default(system, result.path, config, found, &result.error)
                     ? DefaultConfig::State::kReplaced
                     : DefaultConfig::State::kFailed;
  return result;
}

}  // namespace talven::tools
