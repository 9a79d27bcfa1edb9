// The form the user's default configuration takes on this system, and the
// calls that look at it and write it; point_default_config
// (setup/default_config.h) decides what to do with them.
//
// On Linux and the other POSIX systems the default is a symbolic link to
// the installation's talven.CFG.  On Windows, which lets only a privileged
// user make a link, it is a copy of that file: it is the installation's
// when it holds the same bytes, and leads nowhere when the station file it
// names (value 1) is not there.
#ifndef TALVEN_TOOLS_SETUP_DEFAULT_FORM_H_
#define TALVEN_TOOLS_SETUP_DEFAULT_FORM_H_

#include <string>

#include "commit/new_file.h"

namespace talven::tools {

// True where the default is a copy of the configuration, not a link to it.
bool default_is_copy();

// What stands at the default configuration's name.
struct DefaultFound {
  bool there = false;            // something, even a link that leads nowhere
  bool directory = false;        // a directory (not a link to one)
  bool leads_somewhere = false;  // a run would read a configuration there
  bool same = false;             // it is the installation's configuration already
  std::string before;            // what it names (a link's target, the file
                                 // itself, or on Windows the station file it
                                 // names), with " (gone)" when that is not there
  std::string copy;              // Windows: the bytes a copy is made of
};

// Looks at `path`, the default's name, for the configuration file `config`
// (an absolute path).  Returns false with `error` set when the default
// cannot be made of `config` at all (a copy of a file that cannot be read).
bool look_at_default(System& system, const std::string& path, const std::string& config, DefaultFound* found,
                     std::string* error);

// Makes the default at `path`, where nothing stands, point at `config`:
// kCreated; kExists when someone made one meanwhile (theirs is kept);
// kFailed with `error` set.
NewFile make_default(System& system, const std::string& path, const std::string& config,
                     const DefaultFound& found, std::string* error);

// Replaces what stands at `path` by a default pointing at `config`, in one
// step a reader never sees half done.  Returns false with `error` set, the
// default left as it was.
bool replace_default(System& system, const std::string& path, const std::string& config,
                     const DefaultFound& found, std::string* error);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_SETUP_DEFAULT_FORM_H_
