// What init says of PATH on Windows: the forms of PowerShell and cmd,
// which no variable tells apart.
#include "setup/programs_on_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace talven::tools {
namespace {

TEST(PathAdvice, PowerShellAndCmd) {
  const PathAdvice advice = path_advice({"C:\\talven", "C:\\build"}, "");
  EXPECT_EQ(advice.now, (std::vector<std::string>{
                            "PowerShell:  $env:Path = \"C:\\talven;C:\\build;\" + $env:Path",
                            "cmd:  set \"PATH=C:\\talven;C:\\build;%PATH%\""}));
  EXPECT_EQ(advice.keep,
            "for every new window, in PowerShell:  [Environment]::SetEnvironmentVariable("
            "\"Path\", \"C:\\talven;C:\\build;\" + [Environment]::GetEnvironmentVariable(\"Path\", "
            "\"User\"), \"User\")");
}

}  // namespace
}  // namespace talven::tools
