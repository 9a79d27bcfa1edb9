#include "platform/config_places.h"

#include "base/ascii.h"

namespace talven {

namespace {

// The value of `name` when it is an absolute path with a drive ("C:\..."),
// else nullptr.
const char* absolute(EnvironmentReader environment, const char* name) {
  const char* value = environment(name);
  if (value == nullptr || !is_ascii_letter(value[0]) || value[1] != ':') return nullptr;
  return value[2] == '\\' || value[2] == '/' ? value : nullptr;
}

// `dir` with "\" and "talven" after it, without doubling a separator it
// ends with.
std::string below(std::string dir) {
  if (dir.back() != '\\' && dir.back() != '/') dir += '\\';
  return dir + "talven";
}

}  // namespace

// Windows: the user's is %APPDATA%\talven (the roaming application data),
// the system's %ProgramData%\talven, each where the variable names an
// absolute path with a drive.
DefaultConfigDirs default_config_dirs(EnvironmentReader environment) {
  DefaultConfigDirs dirs;
  if (const char* app_data = absolute(environment, "APPDATA")) dirs.user = below(app_data);
  if (const char* program_data = absolute(environment, "ProgramData")) {
    dirs.system = below(program_data);
  }
  return dirs;
}

}  // namespace talven
