// The lines that put a directory on PATH, in the forms of PowerShell and
// cmd, which no variable tells apart.
#include "setup/programs_on_path.h"

namespace talven::tools {

PathAdvice path_advice(const std::vector<std::string>& dirs, const std::string&) {
  std::string dir;
  for (const std::string& one : dirs) dir += (dir.empty() ? "" : ";") + one;
  PathAdvice advice;
  advice.now = {"PowerShell:  $env:Path = \"" + dir + ";\" + $env:Path",
                "cmd:  set \"PATH=" + dir + ";%PATH%\""};
  advice.keep =
      "for every new window, in PowerShell:  [Environment]::SetEnvironmentVariable(\"Path\", \"" +
      dir + ";\" + [Environment]::GetEnvironmentVariable(\"Path\", \"User\"), \"User\")";
  return advice;
}

}  // namespace talven::tools
