// The update command as a user runs it, always with --source at a site on
// 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "testing/installation.h"
#include "update/http_client.h"
#include "update/test_site.h"

namespace talven::tools {
namespace {

using talven::testing::RunResult;
using talven::testing::run_book_tool;

constexpr int64_t kSunday = 1704585600;  // 2024-01-07 00:00:00 UTC
constexpr int64_t kDay = 86400;

TEST(UpdateCommand, RefusesWhatItCannotUse) {
  testing::TempDir dir;
  struct Refusal {
    std::vector<std::string> args;
    int status;
    const char* error;
  };
  const std::vector<Refusal> refusals = {
      {{}, 2, "no ROOT given"},
      {{dir.path, "--source"}, 2, "--source needs a value"},
      {{dir.path, "--source", "ftp://127.0.0.1/"}, 2, "must be an http:// or https:// address"},
      {{dir.path, "--timeout", "0"}, 2, "--timeout takes a number of seconds"},
      {{dir.path, "--fast"}, 2, "unknown option --fast"},
      {{dir.path, dir.path}, 2, "unexpected argument"},
      {{dir.path + "/none"}, 1, "none is not a directory; make the installation first"},
  };
  for (const Refusal& refusal : refusals) {
    // Should a refusal fail to come, the run still goes nowhere but here.
    std::vector<std::string> args = {"update", "--source", "http://127.0.0.1:1/"};
    args.insert(args.end(), refusal.args.begin(), refusal.args.end());
    const RunResult run = run_book_tool(args);
    EXPECT_EQ(run.status, refusal.status) << run.err;
    EXPECT_NE(run.err.find(refusal.error), std::string::npos) << run.err;
  }
  EXPECT_TRUE(testing::snapshot_files(dir.path).empty());
}

// A dry run says what it would fetch and import, reads the settings of
// the installation (here: Canada's list too) with --source before them,
// and writes nothing.
TEST(UpdateCommand, DryRunSaysWhatItWouldDo) {
  if (test_site::python()[0] == '\0') GTEST_SKIP() << "no python3 for the test site";
  if (!http_support()) GTEST_SKIP() << http_support_hint();
  testing::TempDir dir;
  test_site::TestSite site(dir.path);
  ASSERT_TRUE(site.running());
  site.put("complete/l_amat.zip", test_site::uls_zip(dir.path, 'W', 5), kSunday);
  site.put("daily/l_am_mon.zip", test_site::uls_zip(dir.path, 'M', 2), kSunday + kDay);
  site.put("daily/l_am_sat.zip", test_site::uls_zip(dir.path, 'S', 2), kSunday - kDay);
  site.put("canada/amateur_delim.zip", test_site::canada_zip(dir.path), kSunday);
  const std::string root = dir.path + "/root";
  testing::write_file(root + "/update.conf", "source = http://127.0.0.1:1/\ncanada = yes\n");
  const auto before = testing::snapshot_files(root);
  const RunResult run =
      run_book_tool({"update", root, "--source", site.base(), "--dry-run", "--timeout", "5"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string size = std::to_string(site.served("complete/l_amat.zip").size());
  EXPECT_EQ(run.out,
            "complete/l_amat.zip: would fetch, " + size +
                " bytes (modified Sun, 07 Jan 2024 00:00:00 GMT)\n"
                "daily/l_am_sun.zip: not on the server\n"
                "daily/l_am_mon.zip: would fetch, " +
                std::to_string(site.served("daily/l_am_mon.zip").size()) +
                " bytes (modified Mon, 08 Jan 2024 00:00:00 GMT)\n"
                "daily/l_am_tue.zip: not on the server\n"
                "daily/l_am_wed.zip: not on the server\n"
                "daily/l_am_thu.zip: not on the server\n"
                "daily/l_am_fri.zip: not on the server\n"
                "daily/l_am_sat.zip: left out, not newer than the weekly file (modified Sat, 06 "
                "Jan 2024 00:00:00 GMT)\n"
                "canada/amateur_delim.zip: would fetch, " +
                std::to_string(site.served("canada/amateur_delim.zip").size()) +
                " bytes (modified Sun, 07 Jan 2024 00:00:00 GMT)\n"
                "US callbook: would import l_amat.zip, l_am_mon.zip\n"
                "Canada book: would import amateur_delim.zip\n");
  EXPECT_EQ(testing::snapshot_files(root), before);
  for (const std::string& request : site.requests()) {
    EXPECT_TRUE(request.starts_with("HEAD ")) << request;
  }
}

TEST(UpdateCommand, ServerGoneIsOneClearFailure) {
  if (!http_support()) GTEST_SKIP() << http_support_hint();
  testing::TempDir dir;
  testing::write_file(dir.path + "/CALLBK/CALLBKC.DAT", "K 3ABC,PUBLIC\n");
  // Nothing listens on port 1 of this machine.
  const RunResult run = run_book_tool({"update", dir.path, "--source", "http://127.0.0.1:1/"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "complete/l_amat.zip: failed\n");
  EXPECT_EQ(run.err.rfind("talven-book update: HEAD http://127.0.0.1:1/complete/l_amat.zip: ", 0),
            0u)
      << run.err;
  EXPECT_NE(run.err.find("; nothing was imported, the books are as they were\n"), std::string::npos)
      << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_EQ(testing::snapshot_files(dir.path + "/CALLBK"),
            (std::map<std::string, std::string>{{dir.path + "/CALLBK/CALLBKC.DAT",
                                                 "K 3ABC,PUBLIC\n"}}));
}

}  // namespace
}  // namespace talven::tools
