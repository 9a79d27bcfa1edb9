// The update command as a user runs it, always with --source at a site on
// 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fixtures/test_site.h"
#include "testing/installation.h"
#include "update/http_client.h"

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

// The default --timeout that the help gives is the one requests are made
// with, for connecting and for a stalled transfer alike.
TEST(UpdateCommand, HelpGivesTheDefaultTimeout) {
  const RunResult run = run_book_tool({"update", "--help"});
  ASSERT_EQ(run.status, 0);
  const HttpLimits limits;
  for (int seconds : {limits.connect_seconds, limits.stall_seconds}) {
    const std::string given = "(1 to 3600; default " + std::to_string(seconds) + ")";
    EXPECT_NE(run.out.find(given), std::string::npos) << given << "\n" << run.out;
  }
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

// The walk a timer makes: a new installation brought up to date from the
// site, through the real imports, then looked up with the program as it is
// installed (a lone copy run from the installation's directory).  The
// daily file's licences replace the weekly file's; a second update finds
// nothing new and changes nothing; a Canada list the import refuses ends
// the update with an error and leaves the Canada book as it was.
TEST(UpdateCommand, BringsANewInstallationUpToDate) {
  if (test_site::python()[0] == '\0') GTEST_SKIP() << "no python3 for the test site";
  if (!http_support()) GTEST_SKIP() << http_support_hint();
  testing::TempDir dir;
  test_site::TestSite site(dir.path);
  ASSERT_TRUE(site.running());
  // Licences 1000.. of the weekly file, K0WAA K1WAA ..., of which the daily
  // file gives 1000 to 1002 new calls, K0MAA K1MAA K2MAA.
  site.put("complete/l_amat.zip", test_site::uls_zip(dir.path, 'W', 30), kSunday);
  site.put("daily/l_am_mon.zip", test_site::uls_zip(dir.path, 'M', 3), kSunday + kDay);
  site.put("canada/amateur_delim.zip", test_site::canada_zip(dir.path), kSunday);
  const std::string root = dir.path + "/calls";
  ASSERT_EQ(run_book_tool({"init", root, "--call", "W9OWN"}).status, 0);
  const std::vector<std::string> update = {"update", root, "--source", site.base(), "--canada",
                                           "--timeout", "5"};

  const RunResult first = run_book_tool(update);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.out.find("US callbook: importing l_amat.zip, l_am_mon.zip\n"),
            std::string::npos) << first.out;
  EXPECT_NE(first.out.find("Canada book: in place, from canada/amateur_delim.zip"),
            std::string::npos) << first.out;
  std::filesystem::create_directories(dir.path + "/bin");
  std::filesystem::copy_file(TALVEN_BINARY, dir.path + "/bin/talven");
  const auto lookup = [&](const std::string& call) {
    const RunResult run = testing::run_process(dir.path + "/bin/talven", {"A", "B", "C", "D", call},
                                               root, "/nonexistent");
    EXPECT_EQ(run.status, 0) << call;
    // What follows the heading's two lines.
    return run.out.substr(run.out.find('\n', run.out.find('\n') + 1) + 1);
  };
  const std::string not_found = "Call not found in the callbook.\n";
  const std::pair<const char*, std::string> shown[] = {
      {"K0MAA", "\nK0MAA    EXTRA\nJANE DOE \n1000 M STREET\nSPRINGFIELD, VA 22150\n"},
      {"K0WAA", not_found},  // its licence now holds K0MAA
      {"K3WAA", "\nK3WAA    EXTRA\nJANE DOE \n1003 W STREET\nSPRINGFIELD, VA 22150\n"},
      {"VE2XYZ", "\nVE2XYZ   ADV\nAim\xc3\xa9" "e Lefran\xc3\xa7ois \n12 rue des \xc3\x89rables\n"
                 "Qu\xc3\xa9" "bec, QC G1A 1A1\n"},
      {"VA3QQQ", "\nVA3QQQ   HONS\nSam Rivers \n"},
  };
  for (const auto& [call, text] : shown) {
    EXPECT_EQ(lookup(call).substr(0, text.size()), text) << call;
  }

  site.requests();
  const auto installed = testing::snapshot_files(root);
  const RunResult second = run_book_tool(update);
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_NE(second.out.find("US callbook: nothing new; in place"), std::string::npos)
      << second.out;
  for (const std::string& request : site.requests()) {
    EXPECT_TRUE(request.starts_with("HEAD ")) << request;
  }
  EXPECT_EQ(testing::snapshot_files(root), installed);

  // A list of its header line and a row of one field: no row to use.
  const std::string list = testing::read_file(dir.path + "/zip-canada/amateur_delim.txt");
  testing::write_file(dir.path + "/bad/amateur_delim.txt",
                      list.substr(0, list.find('\n') + 1) + "VE3ZZZ\r\n");
  const std::string bad = dir.path + "/bad.zip";
  testing::make_zip(dir.path + "/bad", bad, {"amateur_delim.txt"});
  site.put("canada/amateur_delim.zip", testing::read_file(bad), kSunday + kDay);
  const std::string canada_book = testing::read_file(root + "/DXBOOKS/CANADA.CBK");
  const RunResult refused = run_book_tool(update);
  EXPECT_EQ(refused.status, 3);
  EXPECT_NE(refused.err.find("talven-book update: Canada book: the import refused the files"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(testing::read_file(root + "/DXBOOKS/CANADA.CBK"), canada_book);
  EXPECT_EQ(lookup("VA3QQQ").substr(0, 8), "\nVA3QQQ ");
}

// An import that refuses its files (they look wrong: a person must decide)
// ends the update with status 3 and names the command that lets them
// through; one that fails (the next run may succeed) with status 1.  With
// --allow-shrink the update passes the option on to the import.
TEST(UpdateCommand, ARefusalIsNotAFailure) {
  if (test_site::python()[0] == '\0') GTEST_SKIP() << "no python3 for the test site";
  if (!http_support()) GTEST_SKIP() << http_support_hint();
  testing::TempDir dir;
  test_site::TestSite site(dir.path);
  ASSERT_TRUE(site.running());
  site.put("complete/l_amat.zip", test_site::uls_zip(dir.path, 'W', 40), kSunday);
  const std::string root = dir.path + "/my calls";
  ASSERT_EQ(run_book_tool({"init", root, "--call", "W9OWN"}).status, 0);
  const std::vector<std::string> update = {"update", root, "--source", site.base(),
                                           "--timeout", "5"};
  ASSERT_EQ(run_book_tool(update).status, 0);
  const std::string book = root + "/CALLBK/CALLBKC.DAT";
  const std::string forty = testing::read_file(book);

  // A new weekly file of 30 licences: fewer than 90 % of the book's 40.
  site.put("complete/l_amat.zip", test_site::uls_zip(dir.path, 'X', 30), kSunday + 7 * 86400);
  struct Case {
    const char* name;
    std::vector<std::string> more;  // arguments after `update`'s
    std::vector<std::string> env;
    int status;
    std::vector<std::string> err;  // in standard error, in order
    bool replaced;                 // the book is the new one
  };
  const Case cases[] = {
      {"refused", {}, {}, 3,
       {"fewer than 90 % of the 40 it replaces",
        "; talven-book update '" + root + "' --allow-shrink replaces the book all the same",
        "talven-book update: US callbook: the import refused the files, so the book is as it "
        "was"},
       false},
      {"refused again: the files are not recorded", {}, {}, 3,
       {"talven-book update: US callbook: the import refused the files"}, false},
      {"failed: a disk error in the import's write", {"--allow-shrink"},
       {"TALVEN_BOOK_FAIL_AT=1"}, 1,
       {"TALVEN_BOOK_FAIL_AT", "talven-book update: US callbook: the import failed, so the book "
                               "is as it was; the files stay in " + root +
                               "/cache and the next update tries again"},
       false},
      {"let through", {"--allow-shrink"}, {}, 0, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = update;
    args.insert(args.end(), c.more.begin(), c.more.end());
    const RunResult run = run_book_tool(args, "/", c.env);
    EXPECT_EQ(run.status, c.status) << run.err;
    size_t at = 0;
    for (const std::string& part : c.err) {
      at = run.err.find(part, at);
      EXPECT_NE(at, std::string::npos) << part << "\n" << run.err;
      if (at == std::string::npos) break;
    }
    EXPECT_EQ(testing::read_file(book) != forty, c.replaced);
  }
  EXPECT_EQ(testing::read_file(book).rfind("K 0XAA,", 0), 0u);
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
