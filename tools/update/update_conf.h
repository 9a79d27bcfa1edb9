// Writing ROOT/update.conf, the settings that `update` reads at every run
// (update.h: read_update_settings), when `init` is given them: the mirror
// to take the files from, and whether Canada's list is taken too.
#ifndef TALVEN_TOOLS_UPDATE_UPDATE_CONF_H_
#define TALVEN_TOOLS_UPDATE_UPDATE_CONF_H_

#include <string>

#include "commit/new_file.h"

namespace talven::tools {

// The text of update.conf: a comment, then "source = URL" when `source`
// is not empty (an address set_update_source takes) and "canada = yes" or
// "canada = no".
std::string update_settings_text(const std::string& source, bool canada);

// Writes ROOT/update.conf with that text unless a file is there by that
// name, which is kept (kExists).  Returns what create_new_file returns,
// with `error` set on kFailed.
NewFile write_update_settings(System& system, const std::string& root, const std::string& source,
                              bool canada, std::string* error);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_UPDATE_UPDATE_CONF_H_
