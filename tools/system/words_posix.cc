#include "update/manual_steps.h"

namespace talven::tools {

ManualCommands manual_commands() {
  return {"/", "(wget -N does)", "wget -N ", "mkdir -p %c && cd %c",
          "talven-book import-uls l_amat.zip $(find . -name 'l_am_*.zip' -newer l_amat.zip \\\n"
          "      -printf '%T@ %p\\n' | sort -n | cut -d' ' -f2)"};
}

}  // namespace talven::tools
