#include "platform/path.h"

#include <gtest/gtest.h>

#include "platform/file.h"
#include "testing/installation.h"

namespace talven {
namespace {

TEST(HostForm, BackslashesAndDrive) {
  struct Case {
    const char *dos, *host;
  } cases[] = {
      {"C:\\CALLS\\LOOKUP.CFG", "/CALLS/LOOKUP.CFG"},
      {"D:CALLBK\\CALLBKC.DAT", "CALLBK/CALLBKC.DAT"},
      {"/tmp/x\\\\wp", "/tmp/x//wp"},
      {"1:\\X", "1:/X"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(host_form(c.dos), c.host) << c.dos;
}

TEST(ResolveCase, EachComponentMatchedWithoutCaseExactWins) {
  testing::TempDir dir;
  testing::write_file(dir.path + "/Books/uk.cbk", "lower");
  testing::write_file(dir.path + "/Books/UK.CBK", "upper");
  testing::write_file(dir.path + "/Books/Italy.Cbk", "mixed");
  EXPECT_EQ(map_path(dir.path + "\\BOOKS\\ITALY.CBK"), dir.path + "/Books/Italy.Cbk");
  EXPECT_EQ(map_path(dir.path + "/BOOKS/UK.CBK"), dir.path + "/Books/UK.CBK");
  EXPECT_EQ(map_path(dir.path + "/Books/uk.cbk"), dir.path + "/Books/uk.cbk");
  EXPECT_EQ(map_path(dir.path + "/NONE/X"), dir.path + "/NONE/X");
  EXPECT_TRUE(open_read_only(dir.path + "\\books\\italy.CBK").is_open());
  EXPECT_FALSE(open_read_only(dir.path + "\\books").is_open());
}

}  // namespace
}  // namespace talven
