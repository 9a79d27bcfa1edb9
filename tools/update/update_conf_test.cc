// The settings init writes are the settings update reads.
#include "update/update_conf.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/installation.h"
#include "update/update.h"
#include "system/real_system.h"

namespace talven::tools {
namespace {

using talven::testing::TempDir;
using talven::testing::read_file;
using talven::testing::write_file;

TEST(UpdateConf, WrittenOnceAndReadBackAsWritten) {
  RealSystem system;
  struct Case {
    std::string source;
    bool canada;
    std::string base, canada_url;
  } cases[] = {
      {"http://127.0.0.1:8000/mirror/", true, "http://127.0.0.1:8000/mirror/",
       "http://127.0.0.1:8000/mirror/canada/amateur_delim.zip"},
      {"", false, kUlsBase, kCanadaUrl},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    TempDir dir;
    std::string error;
    ASSERT_EQ(write_update_settings(system, dir.path, c.source, c.canada, &error), NewFile::kCreated)
        << error;
    UpdateSettings settings;
    settings.root = dir.path;
    ASSERT_TRUE(read_update_settings(system, settings, &error)) << error;
    EXPECT_EQ(settings.uls_base, c.base);
    EXPECT_EQ(settings.canada_url, c.canada_url);
    EXPECT_EQ(settings.canada, c.canada);
  }
  TempDir dir;
  write_file(dir.path + "/update.conf", "canada = yes\n");
  std::string error;
  EXPECT_EQ(write_update_settings(system, dir.path, "http://x/", false, &error), NewFile::kExists);
  EXPECT_EQ(read_file(dir.path + "/update.conf"), "canada = yes\n");
}

}  // namespace
}  // namespace talven::tools
