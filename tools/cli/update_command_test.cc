// The update command as a user runs it, always with --source at a site on
// 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/text.h"
#include "fixtures/build_machine.h"
#include "fixtures/test_site.h"
#include "records/text_encoding.h"
#include "setup/shell_word.h"
#include "testing/installation.h"
#include "update/download_cache.h"
#include "update/http_client.h"

namespace talven::tools {
namespace {

using talven::testing::RunResult;
using talven::testing::run_book_tool;

constexpr int64_t kSunday = 1704585600;  // 2024-01-07 00:00:00 UTC
constexpr int64_t kDay = 86400;

// `utf8` as the imports write it when no encoding is asked for.
std::string in_system_encoding(const std::string& utf8) {
  TextEncoder encoder(default_text_encoding());
  std::string text;
  encoder.encode(utf8, text);
  return text;
}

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
      {{dir.path, "--time-limit", "86401"}, 2, "--time-limit takes a number of seconds"},
      {{dir.path, "--max-download", "0"}, 2, "--max-download takes a number of MiB"},
      {{dir.path, "--size-factor", "x"}, 2, "--size-factor takes a number from 1 to 100"},
      {{dir.path, "--fast"}, 2, "unknown option --fast"},
      {{dir.path, dir.path}, 2, "more than one ROOT"},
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

// The defaults that the help gives are the ones requests are made with:
// --timeout for connecting and for a stalled transfer alike, and the
// limits of a run's downloads.
TEST(UpdateCommand, HelpGivesTheDefaultLimits) {
  const RunResult run = run_book_tool({"update", "--help"});
  ASSERT_EQ(run.status, 0);
  // The help as one line: the option list is wrapped where it falls.
  std::string help;
  for (char c : run.out) {
    if ((c == '\n' || c == ' ') && !help.empty() && help.back() == ' ') continue;
    help += c == '\n' ? ' ' : c;
  }
  const HttpLimits limits;
  std::vector<std::string> given;
  for (int seconds : {limits.connect_seconds, limits.stall_seconds}) {
    given.push_back("(1 to 3600; default " + std::to_string(seconds) + ")");
  }
  given.push_back("(1 to 86400; default " + std::to_string(limits.time_limit_seconds) + ")");
  given.push_back("(1 to 65536; default " + std::to_string(limits.max_bytes >> 20) + ")");
  given.push_back("(1 to 100; default " + std::to_string(limits.size_factor) + ")");
  EXPECT_EQ(limits.low_speed_bytes, 1024);
  given.push_back("under 1,024 bytes a second");
  for (const std::string& text : given) {
    EXPECT_NE(help.find(text), std::string::npos) << text << "\n" << run.out;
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
                "daily/l_am_sat.zip: would fetch, " +
                std::to_string(site.served("daily/l_am_sat.zip").size()) +
                " bytes (modified Sat, 06 Jan 2024 00:00:00 GMT); left out, not newer than the "
                "weekly file\n"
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

// A server that sends the weekly file on to another host: not followed,
// the failure naming the other host; with --follow-other-hosts followed,
// and the output names the host the file came from.
TEST(UpdateCommand, ARedirectToAnotherHostIsFollowedOnlyWhenLetAndNamed) {
  if (test_site::python()[0] == '\0') GTEST_SKIP() << "no python3 for the test site";
  if (!http_support()) GTEST_SKIP() << http_support_hint();
  test_site::SiteAndInstallation w;
  ASSERT_TRUE(w.ready);
  w.site.put("complete/l_amat.zip", test_site::uls_zip(w.dir.path, 'W', 30), kSunday);
  w.site.fault("complete/l_amat.zip", "elsewhere");
  const std::string port = w.site.base().substr(w.site.base().rfind(':') + 1);
  const std::string elsewhere =
      "http://localhost:" + port.substr(0, port.size() - 1) + "/moved/complete/l_amat.zip";
  const RunResult refused = run_book_tool(w.update());
  EXPECT_EQ(refused.status, 1) << refused.err;
  EXPECT_NE(refused.err.find("redirected to " + elsewhere + ", on another host than 127.0.0.1"),
            std::string::npos)
      << refused.err;
  const RunResult let = run_book_tool(w.update({"--follow-other-hosts"}));
  EXPECT_EQ(let.status, 0) << let.err;
  EXPECT_NE(let.out.find("complete/l_amat.zip: fetched, "), std::string::npos) << let.out;
  EXPECT_NE(let.out.find("; redirected to " + elsewhere + "\n"), std::string::npos) << let.out;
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
  test_site::SiteAndInstallation w;
  ASSERT_TRUE(w.ready);
  const std::string& root = w.root;
  // Licences 1000.. of the weekly file, K0WAA K1WAA ..., of which the daily
  // file gives 1000 to 1002 new calls, K0MAA K1MAA K2MAA.
  w.site.put("complete/l_amat.zip", test_site::uls_zip(w.dir.path, 'W', 30), kSunday);
  w.site.put("daily/l_am_mon.zip", test_site::uls_zip(w.dir.path, 'M', 3), kSunday + kDay);
  // Tuesday without changes: the 160-byte zip of the counts member alone.
  testing::write_file(w.dir.path + "/quiet/counts",
                      "File Creation Date: Wed Jan 10 08:00:10 EST 2024\r\n");
  build_machine::make_zip(w.dir.path + "/quiet", w.dir.path + "/quiet.zip", {"-0", "counts"});
  w.site.put("daily/l_am_tue.zip", testing::read_file(w.dir.path + "/quiet.zip"),
             kSunday + 2 * kDay);
  w.site.put("canada/amateur_delim.zip", test_site::canada_zip(w.dir.path), kSunday);
  const std::vector<std::string> update = w.update({"--canada"});

  const RunResult first = run_book_tool(update);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.out.find("US callbook: importing l_amat.zip, l_am_mon.zip, l_am_tue.zip\n"),
            std::string::npos) << first.out;
  EXPECT_NE(first.err.find("without changes: "), std::string::npos) << first.err;
  EXPECT_NE(first.out.find("Canada book: in place, from canada/amateur_delim.zip"),
            std::string::npos) << first.out;
  std::filesystem::create_directories(w.dir.path + "/bin");
  std::filesystem::copy_file(TALVEN_BINARY, w.dir.path + "/bin/talven");
  const auto lookup = [&](const std::string& call) {
    const RunResult run = testing::run_process(w.dir.path + "/bin/talven", {"A", "B", "C", "D", call},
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
      // In the system's encoding, as the import wrote it (UTF-8 on Linux).
      {"VE2XYZ", in_system_encoding("\nVE2XYZ   ADV\nAim\xc3\xa9" "e Lefran\xc3\xa7ois \n12 rue des "
                                    "\xc3\x89rables\nQu\xc3\xa9" "bec, QC G1A 1A1\n")},
      {"VA3QQQ", "\nVA3QQQ   HONS\nSam Rivers \n"},
  };
  for (const auto& [call, text] : shown) {
    EXPECT_EQ(lookup(call).substr(0, text.size()), text) << call;
  }

  w.site.requests();
  // Everything but the record of the last run, which every run rewrites.
  const auto installation = [&root] {
    auto files = testing::snapshot_files(root);
    EXPECT_EQ(std::erase_if(files,
                            [](const auto& file) {
                              return test_site::slashed(file.first).ends_with("/cache/last-update");
                            }),
              1u);
    return files;
  };
  const auto installed = installation();
  const RunResult second = run_book_tool(update);
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_NE(second.out.find("US callbook: nothing new; in place"), std::string::npos)
      << second.out;
  for (const std::string& request : w.site.requests()) {
    EXPECT_TRUE(request.starts_with("HEAD ")) << request;
  }
  EXPECT_EQ(installation(), installed);

  // A list of its header line and a row of one field: no row to use.
  const std::string list = testing::read_file(w.dir.path + "/zip-canada/amateur_delim.txt");
  testing::write_file(w.dir.path + "/bad/amateur_delim.txt",
                      list.substr(0, list.find('\n') + 1) + "VE3ZZZ\r\n");
  const std::string bad = w.dir.path + "/bad.zip";
  build_machine::make_zip(w.dir.path + "/bad", bad, {"amateur_delim.txt"});
  w.site.put("canada/amateur_delim.zip", testing::read_file(bad), kSunday + kDay);
  const std::string canada_book = testing::read_file(root + "/DXBOOKS/CANADA.CBK");
  const RunResult refused = run_book_tool(update);
  EXPECT_EQ(refused.status, 3);
  EXPECT_NE(refused.err.find("talven-book update: Canada book: the import refused the files"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(testing::read_file(root + "/DXBOOKS/CANADA.CBK"), canada_book);
  EXPECT_EQ(lookup("VA3QQQ").substr(0, 8), "\nVA3QQQ ");
}

// The books' encoding as update.conf gives it, the command line before it:
// the imports write the Canada book's text in it, and an update after the
// setting changed imports the books again in the new one, though their
// files are as they were; an unknown encoding in update.conf is named by
// its line.
TEST(UpdateCommand, WritesTheBooksInTheEncodingOfItsSettings) {
  if (test_site::python()[0] == '\0') GTEST_SKIP() << "no python3 for the test site";
  if (!http_support()) GTEST_SKIP() << http_support_hint();
  test_site::SiteAndInstallation w;
  ASSERT_TRUE(w.ready);
  w.site.put("complete/l_amat.zip", test_site::uls_zip(w.dir.path, 'W', 5), kSunday);
  w.site.put("canada/amateur_delim.zip", test_site::canada_zip(w.dir.path), kSunday);
  const std::string conf = w.root + "/update.conf";
  const std::string book = w.root + "/DXBOOKS/CANADA.CBK";
  const std::string sam = "VA3QQQ,Rivers,,Sam,,,,,,,ON,,HONS,,\n";
  const std::string cp850 = "VE2XYZ,Lefran\x87ois,,Aim\x82" "e,,,,,12 rue des \x90rables,Qu\x82"
                            "bec,QC,G1A 1A1,ADV,,\n";

  testing::write_file(conf, "canada = yes\ntext-encoding = cp850\n");
  const RunResult first = run_book_tool(w.update());
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(testing::read_file(book), sam + cp850);
  EXPECT_NE(first.err.find("book text in cp850"), std::string::npos) << first.err;

  const RunResult same = run_book_tool(w.update());
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_NE(same.out.find("Canada book: nothing new; in place"), std::string::npos) << same.out;

  const RunResult ascii = run_book_tool(w.update({"--text-encoding", "ascii"}));
  EXPECT_EQ(ascii.status, 0) << ascii.err;
  for (const char* again : {"US callbook: importing l_amat.zip again",
                            "Canada book: importing amateur_delim.zip again"}) {
    EXPECT_NE(ascii.out.find(again + std::string(", as its text is in cp850, not ascii\n")),
              std::string::npos)
        << ascii.out;
  }
  EXPECT_EQ(testing::read_file(book),
            sam + "VE2XYZ,Lefrancois,,Aimee,,,,,12 rue des Erables,Quebec,QC,G1A 1A1,ADV,,\n");

  testing::write_file(conf, "canada = yes\ntext-encoding = latin-1\n");
  const std::string before = testing::read_file(book);
  const RunResult unknown = run_book_tool(w.update());
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("update.conf:2: text-encoding takes utf-8, windows-1252, cp437, cp850 "
                             "or ascii, not \"latin-1\""),
            std::string::npos)
      << unknown.err;
  EXPECT_EQ(testing::read_file(book), before);
}

// A daily file on the server that the weekly one holds already (made
// before it, as its counts member says, though the server dates it after)
// is left out by update, which says so and why, and brings the book up to
// date with the others, instead of handing it to the import to be refused
// on every run.
TEST(UpdateCommand, LeavesOutADailyFileTheWeeklyOneHolds) {
  if (test_site::python()[0] == '\0') GTEST_SKIP() << "no python3 for the test site";
  if (!http_support()) GTEST_SKIP() << http_support_hint();
  test_site::SiteAndInstallation w;
  ASSERT_TRUE(w.ready);
  w.site.put("complete/l_amat.zip",
             test_site::uls_zip(w.dir.path, 'W', 30, "Sun Jan  7 05:31:21 EST 2024", true),
             kSunday);
  w.site.put("daily/l_am_sun.zip",
             test_site::uls_zip(w.dir.path, 'U', 3, "Sun Jan  7 04:00:09 EST 2024"),
             kSunday + 3600);
  w.site.put("daily/l_am_mon.zip",
             test_site::uls_zip(w.dir.path, 'M', 3, "Mon Jan  8 08:00:10 EST 2024"),
             kSunday + kDay);
  const RunResult run = run_book_tool(w.update());
  EXPECT_EQ(run.status, 0) << run.err;
  for (const std::string& line : {
           "daily/l_am_sun.zip: fetched, " +
               with_commas(static_cast<int64_t>(w.site.served("daily/l_am_sun.zip").size())) +
               " bytes (modified Sun, 07 Jan 2024 01:00:00 GMT); left out, made 2024-01-07 "
               "04:00:09 by its counts member, not after the weekly file (made 2024-01-07 "
               "05:31:21): its changes are in the weekly file already\n",
           std::string("US callbook: the server's dates and the files' own (their counts "
                       "members') disagree: by the server's, the daily files after the weekly "
                       "one are l_am_sun.zip, l_am_mon.zip; by their own, l_am_mon.zip, which "
                       "are taken"),
           std::string("US callbook: importing l_amat.zip, l_am_mon.zip\n")}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\nin\n" << run.out;
  }
  EXPECT_EQ(run.err.find("a person must decide"), std::string::npos) << run.err;
  const RunResult again = run_book_tool(w.update());
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("US callbook: nothing new; in place"), std::string::npos) << again.out;
}

// A mirror that once served the weekly file with a wrong later date, and
// gives no ETags, recovers once it is mended: the copy held is fetched
// again, and the daily files that date left out are applied.
TEST(UpdateCommand, AMendedServerDateIsFetchedAgain) {
  if (test_site::python()[0] == '\0') GTEST_SKIP() << "no python3 for the test site";
  if (!http_support()) GTEST_SKIP() << http_support_hint();
  test_site::SiteAndInstallation w;
  ASSERT_TRUE(w.ready);
  w.site.fault("*", "noetag");
  const std::string weekly = test_site::uls_zip(w.dir.path, 'W', 30);
  w.site.put("complete/l_amat.zip", weekly, kSunday + 3 * kDay);
  w.site.put("daily/l_am_mon.zip", test_site::uls_zip(w.dir.path, 'M', 3), kSunday + kDay);
  RunResult run = run_book_tool(w.update());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("US callbook: importing l_amat.zip\n"), std::string::npos) << run.out;

  w.site.put("complete/l_amat.zip", weekly, kSunday);
  run = run_book_tool(w.update());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("complete/l_amat.zip: fetched, " +
                         with_commas(static_cast<int64_t>(weekly.size())) +
                         " bytes (modified Sun, 07 Jan 2024 00:00:00 GMT)\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("US callbook: importing l_amat.zip, l_am_mon.zip\n"), std::string::npos)
      << run.out;
}

// The words of a command line as the shell splits them (quotes removed).
std::vector<std::string> shell_words(const std::string& command) {
  const RunResult split = build_machine::run(
      "/bin/sh", {"-c", "for w in " + command + "; do printf '%s\\n' \"$w\"; done"}, "/");
  EXPECT_EQ(split.status, 0) << split.err;
  std::vector<std::string> words;
  size_t start = 0;
  for (size_t end; (end = split.out.find('\n', start)) != std::string::npos; start = end + 1) {
    words.push_back(split.out.substr(start, end - start));
  }
  return words;
}

// An import that refuses its files (they look wrong: a person must decide)
// ends the update with status 3 and names the command that lets them
// through, with the options of the run that was refused (here a mirror
// given on the command line); one that fails (the next run may succeed)
// ends it with status 1 and other words.  The command named, run as
// printed, replaces the book.  A refusal that no option lets through says
// so.
TEST(UpdateCommand, ARefusalIsNotAFailure) {
  if (test_site::python()[0] == '\0') GTEST_SKIP() << "no python3 for the test site";
  if (!http_support()) GTEST_SKIP() << http_support_hint();
  test_site::SiteAndInstallation w("my calls");
  ASSERT_TRUE(w.ready);
  const std::string& root = w.root;
  w.site.put("complete/l_amat.zip", test_site::uls_zip(w.dir.path, 'W', 40), kSunday);
  const std::vector<std::string> update = w.update();
  ASSERT_EQ(run_book_tool(update).status, 0);
  const std::string book = root + "/CALLBK/CALLBKC.DAT";
  const std::string forty = testing::read_file(book);

  // A new weekly file of 30 licences: fewer than 90 % of the book's 40.
  w.site.put("complete/l_amat.zip", test_site::uls_zip(w.dir.path, 'X', 30), kSunday + 7 * 86400);
  const std::string command =
      "talven-book update " + shell_word(root) + " --source " + w.site.base() + " --timeout 5";
  struct Case {
    const char* name;
    std::vector<std::string> more;  // arguments after `update`'s
    std::vector<std::string> env;
    int status;
    std::vector<std::string> err;  // in standard error, in order
  };
  const Case cases[] = {
      {"refused", {}, {}, 3,
       {"fewer than 90 % of the 40 it replaces",
        "; " + command + " --allow-shrink replaces the book all the same",
        "talven-book update: US callbook: the import refused the files, so the book is as it "
        "was; they look wrong, and a person must decide: where the records were "
        "really removed, " + command + " --allow-shrink lets them through; until then every "
        "update refuses them again\n"}},
      {"refused again: the files are not recorded", {}, {}, 3,
       {"talven-book update: US callbook: the import refused the files"}},
      {"failed: a disk error in the import's write", {"--allow-shrink"},
       {"TALVEN_BOOK_FAIL_AT=1"}, 1,
       {"TALVEN_BOOK_FAIL_AT", "talven-book update: US callbook: the import failed, so the book "
                               "is as it was; the files stay in " + path_in(root, "cache") +
                               " and the next update tries again"}},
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
    EXPECT_EQ(testing::read_file(book), forty);
  }

  // The way out as the refusal printed it, run by the shell's words.
  const RunResult refused = run_book_tool(update);
  const std::string before = "where the records were really removed, ";
  const size_t from = refused.err.find(before);
  const size_t to = refused.err.find(" lets them through", from);
  ASSERT_NE(to, std::string::npos) << refused.err;
  std::vector<std::string> words =
      shell_words(refused.err.substr(from + before.size(), to - from - before.size()));
  ASSERT_GT(words.size(), 2u);
  EXPECT_EQ(words[0], "talven-book");
  words.erase(words.begin());
  const RunResult through = run_book_tool(words);
  EXPECT_EQ(through.status, 0) << through.err;
  EXPECT_EQ(testing::read_file(book).rfind("K 0XAA,", 0), 0u);

  // A weekly file with too many malformed lines: nothing lets it through.
  const std::string weekly = w.dir.path + "/zip-B";
  test_site::uls_zip(w.dir.path, 'B', 40);
  std::string hd = testing::read_file(weekly + "/HD.dat");
  for (int i = 0; i < 20; ++i) hd += "HD|broken\r\n";
  testing::write_file(weekly + "/HD.dat", hd);
  build_machine::make_zip(weekly, weekly + ".zip", {"HD.dat", "AM.dat", "EN.dat"});
  w.site.put("complete/l_amat.zip", testing::read_file(weekly + ".zip"), kSunday + 14 * 86400);
  const RunResult malformed = run_book_tool(update);
  EXPECT_EQ(malformed.status, 3);
  EXPECT_NE(malformed.err.find("no option of update lets them through, so every update refuses "
                               "them again until the files change on the server"),
            std::string::npos)
      << malformed.err;
}

// A US book written since the last update by anything else (here a
// build by hand) is imported again from the cache, without a download,
// and the output says why; --force does the same with no server at all.
TEST(UpdateCommand, ABookBuiltByHandIsImportedAgain) {
  if (test_site::python()[0] == '\0') GTEST_SKIP() << "no python3 for the test site";
  if (!http_support()) GTEST_SKIP() << http_support_hint();
  test_site::SiteAndInstallation w;
  ASSERT_TRUE(w.ready);
  const std::string& root = w.root;
  w.site.put("complete/l_amat.zip", test_site::uls_zip(w.dir.path, 'W', 30), kSunday);
  w.site.put("daily/l_am_mon.zip", test_site::uls_zip(w.dir.path, 'M', 3), kSunday + kDay);
  const std::vector<std::string> update = w.update();
  ASSERT_EQ(run_book_tool(update).status, 0);
  const std::string book = root + "/CALLBK/CALLBKC.DAT";
  const std::string updated = testing::read_file(book);

  testing::write_file(w.dir.path + "/my-us.txt", "K3ABC,BY HAND\n");
  ASSERT_EQ(run_book_tool({"build", root, "--us", w.dir.path + "/my-us.txt", "--allow-shrink"}).status,
            0);
  w.site.requests();
  const RunResult again = run_book_tool(update);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("US callbook: importing l_amat.zip, l_am_mon.zip again, as the book is "
                           "not the one the last update switched in: CALLBK/CALLBKC.DAT holds 15 "
                           "bytes, not "),
            std::string::npos)
      << again.out;
  EXPECT_EQ(testing::read_file(book), updated);
  for (const std::string& request : w.site.requests()) {
    EXPECT_TRUE(request.starts_with("HEAD ")) << request;
  }
  const RunResult current = run_book_tool(update);
  EXPECT_NE(current.out.find("US callbook: nothing new; in place"), std::string::npos)
      << current.out;

  w.site.stop();
  const RunResult forced = run_book_tool({"update", root, "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_NE(forced.out.find("complete/l_amat.zip: in the cache (modified Sun, 07 Jan 2024"),
            std::string::npos)
      << forced.out;
  EXPECT_NE(forced.out.find("US callbook: importing l_amat.zip, l_am_mon.zip again (--force)\n"),
            std::string::npos)
      << forced.out;
  EXPECT_EQ(testing::read_file(book), updated);
}

// Each book on its own: with Canada's file missing on its server the US
// book is still brought up to date, and the other way round; the status is
// 1 and the failure names its book.
TEST(UpdateCommand, OneSiteDownLeavesTheOtherBookUpdated) {
  if (test_site::python()[0] == '\0') GTEST_SKIP() << "no python3 for the test site";
  if (!http_support()) GTEST_SKIP() << http_support_hint();
  test_site::SiteAndInstallation w;
  ASSERT_TRUE(w.ready);
  const std::string& root = w.root;
  w.site.put("complete/l_amat.zip", test_site::uls_zip(w.dir.path, 'W', 30), kSunday);
  const std::vector<std::string> update = w.update({"--canada"});
  const RunResult us_only = run_book_tool(update);
  EXPECT_EQ(us_only.status, 1);
  EXPECT_NE(us_only.out.find("US callbook: in place, from complete/l_amat.zip"), std::string::npos)
      << us_only.out;
  EXPECT_NE(us_only.err.find("talven-book update: Canada book: the server has no "
                             "canada/amateur_delim.zip"),
            std::string::npos)
      << us_only.err;
  EXPECT_EQ(testing::read_file(root + "/CALLBK/CALLBKC.DAT").rfind("K 0WAA,", 0), 0u);

  w.site.put("canada/amateur_delim.zip", test_site::canada_zip(w.dir.path), kSunday);
  w.site.remove("complete/l_amat.zip");
  const RunResult canada_only = run_book_tool(update);
  EXPECT_EQ(canada_only.status, 1);
  EXPECT_NE(canada_only.out.find("Canada book: in place, from canada/amateur_delim.zip"),
            std::string::npos)
      << canada_only.out;
  EXPECT_NE(canada_only.err.find("talven-book update: US callbook: the server has no "
                                 "complete/l_amat.zip"),
            std::string::npos)
      << canada_only.err;
  EXPECT_NE(testing::read_file(root + "/DXBOOKS/CANADA.CBK").find("VA3QQQ,"), std::string::npos);
}

// A hostile server: an endless body with a length or without, one that
// outgrows what was announced, a trickle of 2 bytes a second, a header
// cut off.  Each ends the update soon, with a message that names what
// happened, the books as they were and no more than a few bytes in the
// cache: a file past its size limit is not kept at all, what a slow one
// sent is kept for the next update to resume.
TEST(UpdateCommand, AHostileServerIsGivenUpOnSoon) {
  if (test_site::python()[0] == '\0') GTEST_SKIP() << "no python3 for the test site";
  if (!http_support()) GTEST_SKIP() << http_support_hint();
  testing::TempDir dir;
  test_site::TestSite site(dir.path);
  ASSERT_TRUE(site.running());
  site.put("complete/l_amat.zip", test_site::uls_zip(dir.path, 'W', 400), kSunday);
  const std::string size = std::to_string(site.served("complete/l_amat.zip").size());
  const std::string twice = std::to_string(2 * site.served("complete/l_amat.zip").size());
  const auto commas = [](std::string n) {
    for (int at = static_cast<int>(n.size()) - 3; at > 0; at -= 3) n.insert(static_cast<size_t>(at), ",");
    return n;
  };
  const std::string root = dir.path + "/calls";
  testing::write_file(root + "/CALLBK/CALLBKC.DAT", "K 3ABC,PUBLIC\n");
  const auto before = testing::snapshot_files(root + "/CALLBK");
  struct Case {
    const char* fault;
    std::vector<std::string> more;
    std::string error;
  };
  const Case cases[] = {
      {"endless", {"--max-download", "1"},
       ": the server announces 1,000,000,000,000,000 bytes, more than its size limit of "
       "1,048,576 bytes (the most a file may have), so it was not downloaded further"},
      {"unsized", {"--max-download", "1"},
       ": the file grew past 1,048,576 bytes, more than its size limit of 1,048,576 bytes (the "
       "most a file may have)"},
      {"overflow", {},
       ": the file grew past " + commas(twice) + " bytes, more than its size limit of " +
           commas(twice) + " bytes (2 times the " + commas(size) + " bytes announced for it)"},
      {"trickle", {"--timeout", "2"},
       ": slower than 1,024 bytes a second for 2 seconds, so it was abandoned"},
      {"trickle", {"--timeout", "60", "--time-limit", "3"},
       ": the time limit of 3 seconds for all downloads of the run ran out"},
      {"headcut", {}, ": the server closed the connection in the middle of its answer's header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fault) + (c.more.empty() ? "" : " " + c.more.front()));
    // wine's WinHTTP takes a header cut off in its middle for a whole one
    // and hands on what came after it as the body: under wine the case is
    // left to the POSIX suite.
    if (testing::host_is_windows() && std::string(c.fault) == "headcut") continue;
    site.fault("complete/l_amat.zip", c.fault);
    std::vector<std::string> args = {"update", root, "--source", site.base()};
    args.insert(args.end(), c.more.begin(), c.more.end());
    const RunResult run = run_book_tool(args, "/", {}, 60);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_LT(run.seconds, 20) << run.err;
    EXPECT_NE(run.err.find("GET " + site.base() + "complete/l_amat.zip" + c.error),
              std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("empty file"), std::string::npos) << run.err;
    EXPECT_EQ(testing::snapshot_files(root + "/CALLBK"), before);
    size_t cached = 0;
    for (const auto& [path, bytes] : testing::snapshot_files(root + "/cache")) {
      cached += bytes.size();
      if (c.error.find("size limit") != std::string::npos) {
        EXPECT_EQ(path.find(".l_amat.zip.part"), std::string::npos) << path;
      }
    }
    EXPECT_LT(cached, 4096u);
  }
}

// An update whose every book is in place but whose run cannot be recorded
// (cache/last-update, which talven-book status reads, cannot be
// replaced: a directory has its name) does not end as a success.
TEST(UpdateCommand, ARunThatCannotBeRecordedIsAFailure) {
  if (test_site::python()[0] == '\0') GTEST_SKIP() << "no python3 for the test site";
  if (!http_support()) GTEST_SKIP() << http_support_hint();
  test_site::SiteAndInstallation w;
  ASSERT_TRUE(w.ready);
  w.site.put("complete/l_amat.zip", test_site::uls_zip(w.dir.path, 'W', 5), kSunday);
  const RunResult first = run_book_tool(w.update());
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string record = w.root + "/cache/last-update";
  std::filesystem::remove(record);
  testing::write_file(record + "/in the way", "");
  const RunResult run = run_book_tool(w.update());
  EXPECT_NE(run.out.find("US callbook: nothing new; in place"), std::string::npos) << run.out;
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("talven-book update: the run could not be recorded for talven-book "
                         "status: "),
            std::string::npos)
      << run.err;
}

TEST(UpdateCommand, ServerGoneIsOneClearFailure) {
  if (!http_support()) GTEST_SKIP() << http_support_hint();
  testing::TempDir dir;
  testing::write_file(dir.path + "/CALLBK/CALLBKC.DAT", "K 3ABC,PUBLIC\n");
  // Nothing listens on port 1 of this machine.
  const RunResult run = run_book_tool({"update", dir.path, "--source", "http://127.0.0.1:1/"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "complete/l_amat.zip: failed\n");
  EXPECT_EQ(run.err.rfind(
                "talven-book update: US callbook: HEAD http://127.0.0.1:1/complete/l_amat.zip: ", 0),
            0u)
      << run.err;
  EXPECT_NE(run.err.find("; the book is as it was, and the next update tries again\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  const auto callbk = testing::snapshot_files(dir.path + "/CALLBK");
  ASSERT_EQ(callbk.size(), 1u);
  EXPECT_EQ(test_site::slashed(callbk.begin()->first), test_site::slashed(dir.path + "/CALLBK/CALLBKC.DAT"));
  EXPECT_EQ(callbk.begin()->second, "K 3ABC,PUBLIC\n");
}

}  // namespace
}  // namespace talven::tools
