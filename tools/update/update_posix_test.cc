// What a POSIX build without libcurl prints instead of downloading (a
// Windows build always downloads, through WinHTTP).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "system/real_system.h"
#include "update/update.h"

namespace talven::tools {
namespace {

// Every address, and the import commands with the installation's place,
// and with the books' encoding where it is not the one the imports take by
// themselves (the system's, UTF-8).
TEST(ManualUpdateSteps, NameEveryFileAndCommand) {
  RealSystem system;
  UpdateSettings settings;
  settings.root = "/srv/calls/";
  settings.canada = true;
  std::string error;
  ASSERT_TRUE(set_update_source(settings, "http://mirror.invalid/pub", &error));
  const std::string steps = manual_update_steps(system, settings);
  const std::vector<std::string> parts = {
      "wget -N http://mirror.invalid/pub/complete/l_amat.zip\n",
      "wget -N http://mirror.invalid/pub/daily/l_am_sun.zip\n",
      "wget -N http://mirror.invalid/pub/daily/l_am_sat.zip\n",
      "wget -N http://mirror.invalid/pub/canada/amateur_delim.zip\n",
      "mkdir -p /srv/calls/cache && cd /srv/calls/cache\n",
      "talven-book import-uls l_amat.zip $(find . -name 'l_am_*.zip' -newer l_amat.zip",
      ") /srv/calls\n",
      "talven-book import-ised amateur_delim.zip /srv/calls\n"};
  for (const std::string& part : parts) {
    EXPECT_NE(steps.find(part), std::string::npos) << part << "\n" << steps;
  }
  EXPECT_EQ(steps.find("--text-encoding"), std::string::npos) << steps;

  settings.text_encoding = TextEncoding::kCp437;
  const std::string other = manual_update_steps(system, settings);
  for (const char* import : {") /srv/calls --text-encoding cp437\n",
                             "talven-book import-ised amateur_delim.zip /srv/calls --text-encoding "
                             "cp437\n"}) {
    EXPECT_NE(other.find(import), std::string::npos) << import << "\n" << other;
  }
}

}  // namespace
}  // namespace talven::tools
