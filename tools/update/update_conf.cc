#include "update/update_conf.h"

#include "update/update.h"

namespace talven::tools {

std::string update_settings_text(const std::string& source, bool canada) {
  std::string text =
      "# Where talven-book update takes the files from, and whether it takes\n"
      "# Canada's list too; the command line comes before this file.\n";
  if (!source.empty()) text += "source = " + source + "\n";
  return text + "canada = " + (canada ? "yes" : "no") + "\n";
}

NewFile write_update_settings(System& system, const std::string& root, const std::string& source,
                              bool canada, std::string* error) {
  return create_new_file(system, root + "/" + kUpdateSettingsFile,
                         update_settings_text(source, canada), error);
}

}  // namespace talven::tools
