// The installation that status and check take when they are given no
// ROOT: the one the default configuration names, the user's or else the
// system's, as a run of the program started anywhere finds it.
#ifndef TALVEN_TOOLS_CLI_DEFAULT_ROOT_H_
#define TALVEN_TOOLS_CLI_DEFAULT_ROOT_H_

#include <string>

#include "setup/default_config.h"
#include "system/system.h"

namespace talven::tools {

// The default installation of the directories the environment names
// (default_installation with platform/config_places.h's directories).
DefaultInstallation default_root(System& system);

// Which installation that is, for the line a command prints before it
// goes on: "the installation /home/me/calls, which the user's default
// configuration /home/me/.config/talven/talven.CFG names" (`found.root`
// not empty).
std::string default_root_text(const DefaultInstallation& found);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_CLI_DEFAULT_ROOT_H_
