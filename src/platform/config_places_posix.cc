#include "platform/config_places.h"

namespace talven {

namespace {

// The value of `name` when it is an absolute path, else nullptr.
const char* absolute(EnvironmentReader environment, const char* name) {
  const char* value = environment(name);
  return value != nullptr && value[0] == '/' ? value : nullptr;
}

// `dir` with "/" and `name` after it, without doubling a '/' it ends with.
std::string below(std::string dir, const char* name) {
  if (dir.back() != '/') dir += '/';
  return dir + name;
}

}  // namespace

DefaultConfigDirs default_config_dirs(EnvironmentReader environment) {
  DefaultConfigDirs dirs;
  if (const char* config_home = absolute(environment, "XDG_CONFIG_HOME")) {
    dirs.user = below(config_home, "talven");
  } else if (const char* home = absolute(environment, "HOME")) {
    dirs.user = below(home, ".config/talven");
  }
  dirs.system = "/etc/talven";
  return dirs;
}

}  // namespace talven
