// Checking an installation as the program opens it: `check --config`.
//
// The program finds its files through its configuration file: values 1
// and 2 name the station file and the book root, value 3 the message
// file, and the station file names the WP home.  `check_configuration`
// reads them with the program's own readers (settings/config.h,
// settings/station.h), so paths are mapped, DOS paths taken and names matched
// without regard to case exactly as in a run, and then checks every file
// those values lead to by the path the program composes for it.
#ifndef TALVEN_TOOLS_SETUP_CONFIG_CHECK_H_
#define TALVEN_TOOLS_SETUP_CONFIG_CHECK_H_

#include <string>
#include <vector>

#include "book/check.h"

namespace talven::tools {

struct ConfigCheck {
  // The values the program takes, one line each, "PATH: what: "VALUE"",
  // PATH being the file they come from: configuration values 1 to 3 and
  // station lines 0, 3, 4 and 10 (the latter only when the station file
  // opens).
  std::vector<std::string> found;
  // What the check did before it looked, with --repair: the rollback of a
  // write stopped among its switches in the book root or the WP home
  // (commit/switch_plan.h), one message each; and a plan left alone there,
  // either way.  (Without --repair a stopped write is one of the problems.)
  std::vector<std::string> rolled_back;
  // The problems: those of the configuration, station and message files,
  // each with what to do about it, then those of `check_files` for the
  // books, the index and the WP files below the WP home (the WP files only
  // when the station file opens).
  CheckResult result;
};

// Checks the installation that the configuration file `config_path`
// describes, as a run of the program that opened `config_path` would
// find it.  Relative paths are taken from the current directory, as a run
// takes them.  The first message set (value 3) is the one checked; no
// file selects another.
ConfigCheck check_configuration(System& system, const std::string& config_path,
                                const CheckOptions& options);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_SETUP_CONFIG_CHECK_H_
