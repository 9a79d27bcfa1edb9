// The user's default configuration: a link to an installation's talven.CFG.
//
// A run that finds its configuration file neither beside the program, nor
// in the current directory, nor along PATH reads the one in the user's
// default directory (platform/config_places.h).  `init` makes that a
// symbolic link to the configuration file of the installation it lays out,
// so a host program started anywhere finds it, and a later repair of the
// installation's file is what every run reads.  A default that is there
// (by its name in any case, as the program takes it) is kept unless the
// user asks for it to be replaced; one that leads nowhere (a link to an
// installation that was removed) is no default, and is replaced.
//
// Windows lets only a privileged user (or one in developer mode) make a
// symbolic link, so there the default is a copy of the installation's
// talven.CFG, whose values name the installation's files by absolute
// paths: `init --default` copies it anew.  A default there already points
// at the installation when it holds the same bytes; it leads nowhere when
// the station file it names (value 1) is not there.
#ifndef TALVEN_TOOLS_SETUP_DEFAULT_CONFIG_H_
#define TALVEN_TOOLS_SETUP_DEFAULT_CONFIG_H_

#include <string>

#include "platform/config_places.h"
#include "system/system.h"

namespace talven::tools {

enum class DefaultWish {
  kIfNone,   // make it when there is none (init's default)
  kReplace,  // make it, replacing one that is there (--default)
  kLeave,    // leave the default place as it is (--no-default)
};

struct DefaultConfig {
  enum class State {
    kMade,      // there was none; now it points at the installation
    kReplaced,  // it pointed elsewhere (`before`); now at the installation
    kAlready,   // it pointed at the installation already
    kKept,      // it points elsewhere (`before`), and was kept
    kLeft,      // not looked at (kLeave, or no default place: `path` "")
    kFailed,    // see `error`; the default place is as it was
  };
  State state = State::kLeft;
  std::string path;    // the default configuration file, as found or made
  std::string before;  // kReplaced, kKept: what it named before (a link's
                       // target, or the file itself; on Windows the station
                       // file it names), with " (gone)" when that is not
                       // there
  std::string error;
  bool copy = false;   // it is a copy of the configuration (Windows), not a
                       // link to it
};

// Points the default configuration file `default_path` (the user's default
// directory and kConfigFileName; "" when the environment names no default
// directory) at the configuration file `config`, an absolute path, as
// `wish` says; makes the default directory when it is missing.
DefaultConfig point_default_config(System& system, const std::string& default_path,
                                   const std::string& config, DefaultWish wish);

// The installation that a run finds where no configuration file stands
// beside the program, in the directory it runs in or along PATH: the one
// the user's default configuration names, else the system's (`dirs`, as
// platform/config_places.h gives them, in the program's bytes), for the
// commands that take it when no ROOT is given.  Names are the tool's
// (system/program_names.h).
struct DefaultInstallation {
  // The default configuration file found, by its name in any case as the
  // program takes it; "" when neither is there.
  std::string config;
  bool user = true;  // it is the user's default (else the system's)
  // The installation: the book root that its value 2 names, as the
  // program maps it, without the separator at its end; "" when `config`
  // is "", cannot be read or gives no book root.
  std::string root;
  // When `root` is "": why, naming the places looked at.
  std::string error;
};

// Looks for the default configuration in `dirs` and reads its book root
// with the program's own reader (settings/config.h).
DefaultInstallation default_installation(System& system, const DefaultConfigDirs& dirs);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_SETUP_DEFAULT_CONFIG_H_
