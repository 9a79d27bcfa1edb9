// The default places of the configuration file, where a run looks last.
//
// A run looks for its configuration file beside the program, then by its
// bare name (the name beside the program, without its directory: talven.CFG
// for talven, LOOKUP.CFG for a copy named LOOKUP.EXE) in the current
// directory and along PATH.  Where none of these holds it, it looks for the
// same bare name in two more directories, in this order: the user's default
// and the system's default.  `talven-book init` makes the user's default
// point at the installation it lays out, and the Debian package makes the
// system's default point at its own, so that a host program started in any
// directory finds an installation.  The directories are the system's
// choice; each form of this module names its system's.
#ifndef TALVEN_PLATFORM_CONFIG_PLACES_H_
#define TALVEN_PLATFORM_CONFIG_PLACES_H_

#include <string>

namespace talven {

// Reads one environment variable: its value, or nullptr when it is not set.
// A run passes one that reads the process's environment; a test passes its
// own.
using EnvironmentReader = const char* (*)(const char* name);

struct DefaultConfigDirs {
  std::string user;    // "" when the environment names no such directory
  std::string system;  // "" when the system has none
};

// The two default directories, from the environment alone: no file is
// looked at, and no system call is made.
//
// POSIX systems: the user's is $XDG_CONFIG_HOME/talven when XDG_CONFIG_HOME
// is an absolute path, or else $HOME/.config/talven when HOME is one (a
// variable that is unset, empty or relative names no directory, so the
// user's is then ""); the system's is /etc/talven.
DefaultConfigDirs default_config_dirs(EnvironmentReader environment);

}  // namespace talven

#endif  // TALVEN_PLATFORM_CONFIG_PLACES_H_
