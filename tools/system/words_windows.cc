#include "update/manual_steps.h"

namespace talven::tools {

// In PowerShell, with the curl.exe of Windows 10 and later.
ManualCommands manual_commands() {
  return {"\\", "(curl.exe -R does; Windows 10 and later ship it), in PowerShell",
          "curl.exe -R -O ", "mkdir -Force %c; cd %c",
          "talven-book import-uls l_amat.zip (Get-ChildItem l_am_*.zip |\n"
          "      Where-Object LastWriteTime -gt (Get-Item l_amat.zip).LastWriteTime |\n"
          "      Sort-Object LastWriteTime).Name"};
}

}  // namespace talven::tools
