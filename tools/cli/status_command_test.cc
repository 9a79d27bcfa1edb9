// The status command after the updates a timer makes, against a site on
// 127.0.0.1: what each book was made from, and how the last run ended, in
// the exit status too.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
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

// The clock the tool reads: time() may lag it by a clock tick, so a time
// the tool wrote could be a second past the test's.
int64_t now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// "2024-01-08 10:31:02 UTC" for `seconds` since 1970.
std::string utc_text(int64_t seconds) {
  namespace chrono = std::chrono;
  const chrono::sys_seconds when{chrono::seconds(seconds)};
  const chrono::sys_days day = chrono::floor<chrono::days>(when);
  const chrono::year_month_day date(day);
  const chrono::hh_mm_ss<chrono::seconds> clock(when - day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d UTC",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()),
                static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

// The output with every time (as utc_text writes them) replaced by TIME,
// after checking that each is a time from `from` to `to`.  A " UTC" after
// anything else (a time of day) stays.
std::string with_times_hidden(std::string out, int64_t from, int64_t to) {
  const size_t length = utc_text(0).size();
  const auto is_time = [](std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
      const char expected = std::string_view("0000-00-00 00:00:00")[i];
      if (expected == '0' ? (text[i] < '0' || text[i] > '9') : text[i] != expected) return false;
    }
    return true;
  };
  // Each pass replaces the time that ends with the next " UTC".
  for (size_t end = 0; (end = out.find(" UTC", end)) != std::string::npos; end += 4) {
    if (end + 4 < length || !is_time(std::string_view(out).substr(end + 4 - length, length - 4))) {
      continue;
    }
    const std::string time = out.substr(end + 4 - length, length);
    bool known = false;
    for (int64_t t = from; t <= to; ++t) known = known || utc_text(t) == time;
    EXPECT_TRUE(known) << time << " is not from " << utc_text(from) << " to " << utc_text(to);
    out.replace(end + 4 - length, length, "TIME");
    end = end + 4 - length;
  }
  return out;
}

// The daily job's part of the status of `root`, scheduled by nothing.
std::string unscheduled(const std::string& given_root, const char* books = "the US callbook") {
  // ROOT as status makes it absolute (with the system's separators).
  const std::string root = testing::normal_path(given_root);
  return "Daily update\n"
         "  books            " + std::string(books) + "\n"
         "  source           the public download sites\n"
         "  time             not chosen yet (talven-book schedule " + root +
         " picks one from 10:00 to 11:59 UTC)\n"
         "  run by           nothing: talven-book schedule " + root + " sets it up\n";
}

TEST(StatusCommand, RefusesWhatItCannotUse) {
  testing::TempDir dir;
  EXPECT_EQ(run_book_tool({"status"}).status, 2);
  EXPECT_EQ(run_book_tool({"status", dir.path, dir.path}).status, 2);
  EXPECT_EQ(run_book_tool({"status", dir.path, "--all"}).status, 2);
  const RunResult none = run_book_tool({"status", dir.path + "/none"});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("none is not a directory"), std::string::npos) << none.err;
}

// A new installation, then the updates of a few weeks: a good one, one
// whose new weekly file the import refuses, a US book built by hand, and
// one with Canada's file missing on its server.
TEST(StatusCommand, ShowsWhatIsInPlaceAndHowTheLastUpdateEnded) {
  if (test_site::python()[0] == '\0') GTEST_SKIP() << "no python3 for the test site";
  if (!http_support()) GTEST_SKIP() << http_support_hint();
  test_site::SiteAndInstallation w;
  ASSERT_TRUE(w.ready);
  const std::string& root = w.root;
  w.site.put("complete/l_amat.zip", test_site::uls_zip(w.dir.path, 'W', 30), kSunday);
  w.site.put("daily/l_am_mon.zip", test_site::uls_zip(w.dir.path, 'M', 3), kSunday + kDay);
  // status with a PATH that holds no crontab, so no test reads the crontab
  // of the user who runs it.
  testing::TempDir no_crontab;
  const auto run_status = [&] {
    return testing::run_process(TALVEN_BOOK_BINARY, {"status", root}, "/",
                                testing::host_is_windows() ? testing::tool_search_path()
                                                           : no_crontab.path,
                                120);
  };

  const RunResult fresh = run_status();
  EXPECT_EQ(fresh.status, 1);
  EXPECT_EQ(fresh.out,
            "US callbook\n"
            "                   not switched in by an update yet\n"
            "Last update\n"
            "                   none recorded (talven-book update ROOT makes one)\n" +
                unscheduled(root));

  const std::vector<std::string> update = w.update();
  int64_t from = now();
  ASSERT_EQ(run_book_tool(update).status, 0);
  int64_t to = now();
  const std::string us_part =
      "US callbook\n"
      "  records          30\n"
      "  switched in      TIME\n"
      "  made from        complete/l_amat.zip (modified Sun, 07 Jan 2024 00:00:00 GMT)\n"
      "                   daily/l_am_mon.zip (modified Mon, 08 Jan 2024 00:00:00 GMT)\n";
  RunResult run = run_status();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(with_times_hidden(run.out, from, to),
            us_part +
                "Last update\n"
                "  ended            TIME\n"
                "  result           succeeded\n" +
                unscheduled(root));

  // A weekly file of 20 licences: fewer than 90 % of the book's 30.
  w.site.put("complete/l_amat.zip", test_site::uls_zip(w.dir.path, 'X', 20), kSunday + 7 * kDay);
  ASSERT_EQ(run_book_tool(update).status, 3);
  to = now();
  run = run_status();
  EXPECT_EQ(run.status, 1);
  const std::string out = with_times_hidden(run.out, from, to);
  EXPECT_EQ(out.substr(0, out.find("Last update\n")),
            us_part +
                "  newer in cache   complete/l_amat.zip (modified Sun, 14 Jan 2024 00:00:00 GMT)\n"
                "                   (the next update imports them)\n");
  EXPECT_NE(out.find("Last update\n"
                     "  ended            TIME\n"
                     "  result           refused\n"
                     "  message          US callbook: " + root + "/CALLBK/CALLBKC.DAT: the new book "
                     "would hold 20 records, fewer than 90 % of the 30 it replaces"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("talven-book update " + root + " --source " + w.site.base() +
                     " --timeout 5 --allow-shrink lets them through"),
            std::string::npos)
      << out;

  testing::write_file(w.dir.path + "/my-us.txt", "K3ABC,BY HAND\n");
  ASSERT_EQ(run_book_tool({"build", root, "--us", w.dir.path + "/my-us.txt", "--allow-shrink"}).status,
            0);
  run = run_status();
  EXPECT_NE(run.out.find("  changed          since it was switched in: CALLBK/CALLBKC.DAT holds "
                         "15 bytes, not "),
            std::string::npos)
      << run.out;

  // Canada's list asked for in the settings, and missing on its server.
  testing::write_file(root + "/update.conf", "canada = yes\n");
  from = now();
  ASSERT_EQ(run_book_tool({"update", root, "--source", w.site.base(), "--allow-shrink"}).status, 1);
  to = now();
  run = run_status();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(with_times_hidden(run.out, from, to),
            "US callbook\n"
            "  records          20\n"
            "  switched in      TIME\n"
            "  made from        complete/l_amat.zip (modified Sun, 14 Jan 2024 00:00:00 GMT)\n"
            "Canada book\n"
            "                   not switched in by an update yet\n"
            "Last update\n"
            "  ended            TIME\n"
            "  result           failed\n"
            "  message          Canada book: the server has no canada/amateur_delim.zip (" +
                w.site.base() + "canada/amateur_delim.zip answered 404); the book is as it was, "
                "and the next update tries again\n" +
                unscheduled(root, "the US callbook and the Canada book"));

  // Settings that cannot be read fail every update, and say so here too.
  testing::write_file(root + "/update.conf", "canada = perhaps\n");
  EXPECT_EQ(run_book_tool(update).status, 1);
  run = run_status();
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("talven-book status: " + root + "/update.conf:1: canada takes yes or no"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.out.find("  result           failed\n"
                         "  message          " + root + "/update.conf:1: canada takes yes or no\n"),
            std::string::npos)
      << run.out;

  // A Canada book an update made, built by hand since, where the settings
  // do not take Canada's list: the next update leaves it alone, and only
  // one told to imports it again.
  w.site.put("canada/amateur_delim.zip", test_site::canada_zip(w.dir.path), kSunday);
  testing::write_file(root + "/update.conf", "canada = no\n");
  ASSERT_EQ(run_book_tool(w.update({"--canada"})).status, 0);
  testing::write_file(w.dir.path + "/canada.txt", "VE3ZZZ,BY HAND\n");
  ASSERT_EQ(run_book_tool({"build", root, "--canada", w.dir.path + "/canada.txt",
                           "--allow-shrink"})
                .status,
            0);
  run = run_status();
  EXPECT_NE(run.out.find("(written by something else: talven-book update " + root +
                         " --canada imports the book again, as " + root +
                         "/update.conf does not take Canada's list)\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run_book_tool(update).status, 0);
  EXPECT_EQ(testing::read_file(root + "/DXBOOKS/CANADA.CBK"), "VE3ZZZ,BY HAND\n");
}

}  // namespace
}  // namespace talven::tools
