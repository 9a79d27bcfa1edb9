#include "cli/default_root.h"

#include <cstdlib>

#include "platform/config_places.h"

namespace talven::tools {

DefaultInstallation default_root(System& system) {
  const EnvironmentReader environment = [](const char* name) -> const char* {
    return std::getenv(name);
  };
  return default_installation(system, default_config_dirs(environment));
}

std::string default_root_text(const DefaultInstallation& found) {
  return "the installation " + found.root + ", which " +
         (found.user ? "the user's" : "the system's") + " default configuration " + found.config +
         " names";
}

}  // namespace talven::tools
