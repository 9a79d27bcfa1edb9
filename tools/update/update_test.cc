// Updates against a download site on 127.0.0.1, with the imports replaced
// by a stand-in that records what it was given.
#include "update/update.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fixtures/test_site.h"
#include "testing/installation.h"
#include "system/real_system.h"

namespace talven::tools {
namespace {

using test_site::slashed;
using test_site::TestSite;

constexpr int64_t kSunday = 1704585600;  // 2024-01-07 00:00:00 UTC
constexpr int64_t kDay = 86400;
// The clock the updates are given: a month after the weekly file.
constexpr int64_t kNow = kSunday + 30 * kDay;
constexpr int64_t kYear2100 = 4102444800;  // 2100-01-01 00:00:00 UTC

// Every file below `dir` whose name does not begin with '.', by its
// slashed path, with its contents and modification time, so that a
// rewrite with the same bytes shows too.
std::map<std::string, std::string> files_below(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& [path, contents] : testing::snapshot_files(dir)) {
    const std::string key = slashed(path);
    if (key.substr(key.rfind('/') + 1).starts_with(".")) continue;
    RealSystem system;
    FileStatus status;
    const bool known = system.status(path, Follow::kYes, &status);
    files[key] = contents + "@" +
                 (known ? std::to_string(status.modified) + "." +
                              std::to_string(status.modified_nanoseconds)
                        : "-");
  }
  return files;
}

std::map<std::string, std::string> outside_cache(std::map<std::string, std::string> files) {
  std::erase_if(files, [](const auto& file) { return file.first.find("/cache/") != std::string::npos; });
  return files;
}

// An installation, the site it is updated from, and a stand-in for the
// imports.
struct World {
  testing::TempDir dir;
  std::string root = dir.path + "/root";
  TestSite site{dir.path};
  // How the stand-in imports end: those of book `ends_only`, or of both
  // when it is empty.
  enum class Imports { kWrite, kFail, kRefuse } imports_end = Imports::kWrite;
  std::string ends_only;
  // "us: l_amat.zip l_am_mon.zip", one per import, in order.
  std::vector<std::string> imports;

  World() {
    testing::write_file(root + "/CALLBK/CALLBKC.DAT", "the book before\n");
    site.put("complete/l_amat.zip", test_site::uls_zip(dir.path, 'W', 60), kSunday);
    site.put("daily/l_am_sat.zip", test_site::uls_zip(dir.path, 'S', 3), kSunday - kDay);
    site.put("daily/l_am_mon.zip", test_site::uls_zip(dir.path, 'M', 3), kSunday + kDay);
    site.put("daily/l_am_tue.zip", test_site::uls_zip(dir.path, 'T', 3), kSunday + 2 * kDay);
    site.put("canada/amateur_delim.zip", test_site::canada_zip(dir.path), kSunday + 3600);
  }

  // Where the site serves the download `zip` (a path in the cache).
  static std::string served_path(const std::string& zip) {
    const std::string name = zip.substr(zip.rfind('/') + 1);
    if (name == "l_amat.zip") return "complete/" + name;
    if (name == "amateur_delim.zip") return "canada/" + name;
    return "daily/" + name;
  }

  // Writes a book as the stand-in imports do, dated to the whole second
  // before now, which std::filesystem puts back exactly on every system
  // (MinGW-w64's keeps no finer time), so a test can put its time back.
  static void written(const std::string& path, const std::string& text) {
    testing::write_file(path, text);
    namespace chrono = std::chrono;
    const auto second = chrono::floor<chrono::seconds>(chrono::system_clock::now()) -
                        chrono::seconds(1);
    std::error_code ec;
    std::filesystem::last_write_time(path, chrono::file_clock::from_sys(second), ec);
  }

  std::function<Outcome(const std::vector<std::string>&)> import(const std::string& book) {
    return [this, book](const std::vector<std::string>& zips) {
      std::string line = book + ":";
      for (const std::string& zip : zips) {
        line += " " + zip.substr(zip.rfind('/') + 1);
        EXPECT_EQ(testing::read_file(zip), site.served(served_path(zip))) << zip;
      }
      imports.push_back(line);
      Outcome outcome;
      const Imports end = ends_only.empty() || ends_only == book ? imports_end : Imports::kWrite;
      if (end == Imports::kFail) {
        outcome.fail("the import failed (a stand-in)");
      } else if (end == Imports::kRefuse) {
        outcome.refuse(Refusal::Kind::kShrink, "the import refused (a stand-in)",
                       Override::kAllowShrink);
      } else if (book == "us") {
        written(root + "/CALLBK/CALLBKC.DAT", line + "\n");
        written(root + "/CALLBK/CALLBKC.IDX", "an index of " + line + "\n");
      } else {
        written(root + "/DXBOOKS/CANADA.CBK", line + "\n");
      }
      return outcome;
    };
  }

  struct Run {
    FetchReport fetched;
    ApplyReport applied;
    bool ok = false;
    std::string error;
    ApplyReport::State us = ApplyReport::State::kCurrent;  // of the US book
    std::vector<std::string> gets;  // "PATH STATUS" for every GET
    size_t requests = 0;            // of any kind
  };

  Run update(bool dry_run = false, bool force = false) {
    RealSystem system;
    UpdateSettings settings;
    settings.root = root;
    std::string error;
    EXPECT_TRUE(set_update_source(settings, site.base(), &error)) << error;
    settings.canada = true;
    settings.dry_run = dry_run;
    settings.force = force;
    settings.limits.connect_seconds = 5;
    settings.limits.stall_seconds = 3;
    settings.now = kNow;
    Updater updater(system, settings);
    Run run;
    run.fetched = updater.fetch();
    run.ok = run.fetched.ok();
    run.error = run.fetched.error;
    for (const BookFiles& book : run.fetched.books) run.error += book.error;
    if (run.fetched.error.empty()) {
      run.applied = updater.apply(run.fetched, Appliers{import("us"), import("canada")});
      EXPECT_EQ(run.applied.books.size(), run.fetched.books.size());
      run.ok = run.ok && run.applied.ok;
      for (const auto& entry : run.applied.books) {
        for (const Refusal& refusal : entry.import.refusals) run.error += refusal.message;
        for (const std::string& failure : entry.import.failures) run.error += failure;
        run.error += entry.note;
      }
      if (!run.applied.books.empty()) run.us = run.applied.books[0].state;
    }
    const std::vector<std::string> requests = site.requests();
    run.requests = requests.size();
    for (const std::string& request : requests) {
      if (!request.starts_with("GET /")) continue;
      const std::string rest = request.substr(5);
      run.gets.push_back(rest.substr(0, rest.rfind(' ')));
    }
    return run;
  }
};

using Strings = std::vector<std::string>;

struct Case {
  const char* name;
  bool after_first_update;               // a clean update runs first
  std::function<void(World&)> then;      // what changes before the update
  bool ok;
  Strings gets;                          // GETs of the update, "PATH STATUS"
  Strings imports;                       // imports it made, in order
  const char* error = "";                // in its failure
  std::function<void(World&)> retry = {};  // before a second update, which
  Strings retry_gets = {};                 // must succeed with these GETs
  Strings retry_imports = {};              // and imports
};

const std::string kFirstUs = "us: l_amat.zip l_am_mon.zip l_am_tue.zip";
const std::string kCanada = "canada: amateur_delim.zip";

TEST(Update, TableOfCases) {
  if (test_site::python()[0] == '\0') GTEST_SKIP() << "no python3 for the test site";
  if (!http_support()) GTEST_SKIP() << http_support_hint();
  const std::vector<Case> cases = {
      {"a first update takes the weekly file, the daily files after it and Canada's",
       false, nullptr, true,
       {"complete/l_amat.zip 200", "daily/l_am_mon.zip 200", "daily/l_am_tue.zip 200",
        "canada/amateur_delim.zip 200"},
       {kFirstUs, kCanada}},
      {"the daily files go in the order of their dates, across the end of the week",
       false,
       [](World& w) {
         w.site.put("daily/l_am_fri.zip", test_site::uls_zip(w.dir.path, 'F', 2), kSunday + 5 * kDay);
         w.site.put("daily/l_am_sat.zip", test_site::uls_zip(w.dir.path, 'S', 2), kSunday + 6 * kDay);
         w.site.put("daily/l_am_sun.zip", test_site::uls_zip(w.dir.path, 'U', 2), kSunday + 7 * kDay);
       },
       true,
       {"complete/l_amat.zip 200", "daily/l_am_mon.zip 200", "daily/l_am_tue.zip 200",
        "daily/l_am_fri.zip 200", "daily/l_am_sat.zip 200", "daily/l_am_sun.zip 200",
        "canada/amateur_delim.zip 200"},
       {"us: l_amat.zip l_am_mon.zip l_am_tue.zip l_am_fri.zip l_am_sat.zip l_am_sun.zip",
        kCanada}},
      {"nothing changed: nothing is fetched, imported or rewritten", true, nullptr, true, {}, {}},
      {"a new daily file is fetched alone and the book imported again", true,
       [](World& w) {
         w.site.put("daily/l_am_wed.zip", test_site::uls_zip(w.dir.path, 'E', 3), kSunday + 3 * kDay);
       },
       true, {"daily/l_am_wed.zip 200"},
       {"us: l_amat.zip l_am_mon.zip l_am_tue.zip l_am_wed.zip"}},
      {"a new week leaves the daily files of the old one out", true,
       [](World& w) {
         w.site.put("complete/l_amat.zip", test_site::uls_zip(w.dir.path, 'X', 70), kSunday + 7 * kDay);
         w.site.put("daily/l_am_mon.zip", test_site::uls_zip(w.dir.path, 'N', 3), kSunday + 8 * kDay);
       },
       true, {"complete/l_amat.zip 200", "daily/l_am_mon.zip 200"},
       {"us: l_amat.zip l_am_mon.zip"}},
      {"a corrupt zip is removed and nothing imported", true,
       [](World& w) {
         w.site.put("daily/l_am_wed.zip", test_site::uls_zip(w.dir.path, 'E', 40), kSunday + 3 * kDay);
         w.site.fault("daily/l_am_wed.zip", "corrupt");
       },
       false, {"daily/l_am_wed.zip 200"}, {}, "not a sound zip archive",
       [](World& w) { w.site.fault("", ""); }, {"daily/l_am_wed.zip 200"},
       {"us: l_amat.zip l_am_mon.zip l_am_tue.zip l_am_wed.zip"}},
      {"a download cut short is resumed by the next update", true,
       [](World& w) {
         w.site.put("daily/l_am_wed.zip", test_site::uls_zip(w.dir.path, 'E', 400), kSunday + 3 * kDay);
         w.site.fault("daily/l_am_wed.zip", "cut");
       },
       false, {"daily/l_am_wed.zip cut"}, {}, "cut short",
       [](World& w) { w.site.fault("", ""); }, {"daily/l_am_wed.zip 206"},
       {"us: l_amat.zip l_am_mon.zip l_am_tue.zip l_am_wed.zip"}},
      {"a download cut short of a file that then changes is fetched whole", true,
       [](World& w) {
         w.site.put("daily/l_am_wed.zip", test_site::uls_zip(w.dir.path, 'E', 400), kSunday + 3 * kDay);
         w.site.fault("daily/l_am_wed.zip", "cut");
       },
       false, {"daily/l_am_wed.zip cut"}, {}, "cut short",
       [](World& w) {
         w.site.fault("", "");
         w.site.put("daily/l_am_wed.zip", test_site::uls_zip(w.dir.path, 'Q', 300),
                    kSunday + 3 * kDay + 60);
       },
       {"daily/l_am_wed.zip 200"}, {"us: l_amat.zip l_am_mon.zip l_am_tue.zip l_am_wed.zip"}},
      {"a date in the future is not believed, and said so", true,
       [](World& w) {
         w.site.put("complete/l_amat.zip", test_site::uls_zip(w.dir.path, 'X', 70), kYear2100);
       },
       false, {}, {},
       "the server's Last-Modified date for complete/l_amat.zip, Fri, 01 Jan 2100 00:00:00 GMT, "
       "lies in the future, so it is not believed, so which daily files came after the weekly "
       "one cannot be told",
       [](World& w) {
         w.site.put("complete/l_amat.zip", test_site::uls_zip(w.dir.path, 'X', 70),
                    kSunday + 7 * kDay);
       },
       {"complete/l_amat.zip 200"}, {"us: l_amat.zip"}},
      {"a date in the future held from before gives way to the server's answer", true,
       [](World& w) {
         // As an earlier talven-book kept it from a server whose clock was
         // wrong; the server's answer "not modified" gives the true date.
         const std::string info = w.root + "/cache/l_amat.zip.info";
         std::string text = testing::read_file(info);
         text.replace(text.find("Sun, 07 Jan 2024 00:00:00 GMT"), 29,
                      "Fri, 01 Jan 2100 00:00:00 GMT");
         text.replace(text.find(std::to_string(kSunday)), 10, std::to_string(kYear2100));
         testing::write_file(info, text);
         w.site.put("daily/l_am_wed.zip", test_site::uls_zip(w.dir.path, 'E', 3),
                    kSunday + 3 * kDay);
       },
       true, {"daily/l_am_wed.zip 200"},
       {"us: l_amat.zip l_am_mon.zip l_am_tue.zip l_am_wed.zip"}},
      {"a copy damaged in the cache since it came is fetched anew", true,
       [](World& w) {
         const std::string zip = w.root + "/cache/l_amat.zip";
         std::string bytes = testing::read_file(zip);
         bytes[bytes.size() / 3] = static_cast<char>(bytes[bytes.size() / 3] ^ 0x55);
         testing::write_file(zip, bytes);
       },
       true, {"complete/l_amat.zip 200"}, {kFirstUs}},
      {"the server gone: a clear error, the book kept", true,
       [](World& w) { w.site.stop(); }, false, {}, {}, "cannot connect to the server"},
      {"a slow server is given up", true, [](World& w) { w.site.fault("*", "stall"); }, false,
       {}, {}, "bytes a second for 3 seconds, so it was abandoned"},
      {"an import that fails is tried again without fetching", false,
       [](World& w) { w.imports_end = World::Imports::kFail; }, false,
       {"complete/l_amat.zip 200", "daily/l_am_mon.zip 200", "daily/l_am_tue.zip 200",
        "canada/amateur_delim.zip 200"},
       {kFirstUs, kCanada}, "the import failed (a stand-in)",
       [](World& w) { w.imports_end = World::Imports::kWrite; }, {}, {kFirstUs, kCanada}},
      {"files an import refuses are not recorded: the next update imports them again",
       false, [](World& w) { w.imports_end = World::Imports::kRefuse; }, false,
       {"complete/l_amat.zip 200", "daily/l_am_mon.zip 200", "daily/l_am_tue.zip 200",
        "canada/amateur_delim.zip 200"},
       {kFirstUs, kCanada}, "the import refused (a stand-in)",
       [](World& w) { w.imports_end = World::Imports::kWrite; }, {}, {kFirstUs, kCanada}},
      // Eight files make a record longer than a line of a record file.
      {"a whole week of daily files is recorded: the update after imports nothing", true,
       [](World& w) {
         const char* days[] = {"wed", "thu", "fri", "sat", "sun"};
         for (int i = 0; i < 5; ++i) {
           w.site.put(std::string("daily/l_am_") + days[i] + ".zip",
                      test_site::uls_zip(w.dir.path, static_cast<char>('0' + i), 2),
                      kSunday + (3 + i) * kDay);
         }
       },
       true,
       {"daily/l_am_wed.zip 200", "daily/l_am_thu.zip 200", "daily/l_am_fri.zip 200",
        "daily/l_am_sat.zip 200", "daily/l_am_sun.zip 200"},
       {"us: l_amat.zip l_am_mon.zip l_am_tue.zip l_am_wed.zip l_am_thu.zip l_am_fri.zip "
        "l_am_sat.zip l_am_sun.zip"},
       "", [](World&) {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    ASSERT_TRUE(w.site.running());
    if (c.after_first_update) {
      const World::Run first = w.update();
      ASSERT_TRUE(first.ok) << first.error;
      ASSERT_EQ(w.imports, (Strings{kFirstUs, kCanada}));
      w.imports.clear();
    }
    if (c.then) c.then(w);
    const auto before = files_below(w.root);
    const auto start = std::chrono::steady_clock::now();
    const World::Run run = w.update();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, testing::hang_limit(20));
    EXPECT_EQ(run.ok, c.ok) << run.error;
    if (!c.imports.empty()) {
      EXPECT_EQ(run.us, !c.ok ? (w.imports_end == World::Imports::kRefuse
                                       ? ApplyReport::State::kRefused
                                       : ApplyReport::State::kFailed)
                                : ApplyReport::State::kApplied);
    }
    EXPECT_EQ(run.gets, c.gets);
    EXPECT_EQ(w.imports, c.imports);
    EXPECT_NE(run.error.find(c.error), std::string::npos) << run.error;
    const auto after = files_below(w.root);
    if (c.gets.empty() && c.imports.empty()) {
      // Nothing fetched, nothing imported: not even a time has changed.
      EXPECT_EQ(after, before);
    }
    if (!c.ok) {
      // The book is as it was, and a download that failed has no copy.
      EXPECT_EQ(outside_cache(after), outside_cache(before));
      EXPECT_EQ(testing::read_file(w.root + "/CALLBK/CALLBKC.DAT"),
                c.after_first_update ? kFirstUs + "\n" : "the book before\n");
      for (const std::string& get : c.imports.empty() ? c.gets : Strings{}) {
        const std::string name = get.substr(get.rfind('/') + 1, get.find(' ') - get.rfind('/') - 1);
        EXPECT_FALSE(after.count(slashed(w.root + "/cache/" + name))) << name;
      }
    }
    if (!c.retry) continue;
    c.retry(w);
    w.imports.clear();
    const World::Run again = w.update();
    EXPECT_TRUE(again.ok) << again.error;
    EXPECT_EQ(again.gets, c.retry_gets);
    EXPECT_EQ(w.imports, c.retry_imports);
    // No part of a download is left behind.
    for (const auto& [path, contents] : testing::snapshot_files(w.root + "/cache")) {
      EXPECT_EQ(path.find(".part"), std::string::npos) << path;
    }
  }
}

// A daily file the server answers 404 Not Found or 410 Gone for is absent:
// the update goes on without it.  Any other refusal of a daily file, and
// an absent weekly file, is an error that keeps the book as it was.
TEST(Update, ADailyFileNotFoundOrGoneIsLeftOut) {
  if (test_site::python()[0] == '\0') GTEST_SKIP() << "no python3 for the test site";
  if (!http_support()) GTEST_SKIP() << http_support_hint();
  const struct {
    const char* path;
    const char* status;
    bool ok;
    const char* error;
  } cases[] = {
      {"daily/l_am_tue.zip", "404", true, ""},
      {"daily/l_am_tue.zip", "410", true, ""},
      {"daily/l_am_tue.zip", "403", false, "daily/l_am_tue.zip: the server answered 403"},
      {"daily/l_am_tue.zip", "500", false, "daily/l_am_tue.zip: the server answered 500"},
      {"complete/l_amat.zip", "410", false,
       "the server has no complete/l_amat.zip ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " answered " + c.status);
    World w;
    ASSERT_TRUE(w.site.running());
    w.site.fault(c.path, c.status);
    const World::Run run = w.update();
    EXPECT_EQ(run.ok, c.ok) << run.error;
    EXPECT_NE(run.error.find(c.error), std::string::npos) << run.error;
    if (c.ok) {
      EXPECT_EQ(run.gets, (Strings{"complete/l_amat.zip 200", "daily/l_am_mon.zip 200",
                                   "canada/amateur_delim.zip 200"}));
      EXPECT_EQ(w.imports, (Strings{"us: l_amat.zip l_am_mon.zip", kCanada}));
    } else {
      EXPECT_EQ(testing::read_file(w.root + "/CALLBK/CALLBKC.DAT"), "the book before\n");
    }
  }
}

// A book written since the last update (a build, an import by hand, a
// copy) is imported again from the cache, without a download, and the
// report says which file differs and how; a book as it was switched in is
// left alone.  After the import the record holds the new book, so the
// update after it imports nothing.
TEST(Update, ABookWrittenSinceIsImportedAgain) {
  if (test_site::python()[0] == '\0') GTEST_SKIP() << "no python3 for the test site";
  if (!http_support()) GTEST_SKIP() << http_support_hint();
  const auto set_time = [](const std::string& path, int64_t seconds) {
    namespace chrono = std::chrono;
    std::error_code ec;
    std::filesystem::last_write_time(
        path, chrono::file_clock::from_sys(chrono::sys_seconds(chrono::seconds(seconds))), ec);
    ASSERT_FALSE(ec) << path;
  };

  struct Case {
    const char* name;
    std::function<void(World&)> change;
    Strings imports;
    const char* why;  // in the book's report; "" for none
  };
  const Case cases[] = {
      {"read by lookups only", [](World&) {}, {}, ""},
      {"another US book built", [](World& w) {
         testing::write_file(w.root + "/CALLBK/CALLBKC.DAT", "K 3ABC,A BOOK BUILT BY HAND\n");
       }, {kFirstUs}, "CALLBK/CALLBKC.DAT holds 28 bytes, not 41"},
      {"the same bytes written again", [](World& w) {
         testing::write_file(w.root + "/CALLBK/CALLBKC.DAT", kFirstUs + "\n");
       }, {kFirstUs}, "CALLBK/CALLBKC.DAT was modified since"},
      {"other bytes of the same size, its time put back", [&](World& w) {
         const std::string book = w.root + "/CALLBK/CALLBKC.DAT";
         const auto modified = std::filesystem::last_write_time(book);
         std::string other = kFirstUs + "\n";
         other[0] = 'X';
         testing::write_file(book, other);
         std::filesystem::last_write_time(book, modified);
       }, {kFirstUs}, "CALLBK/CALLBKC.DAT holds other bytes"},
      {"the index removed", [](World& w) {
         std::filesystem::remove(w.root + "/CALLBK/CALLBKC.IDX");
       }, {kFirstUs}, "CALLBK/CALLBKC.IDX is missing"},
      {"the Canada book copied over, its time kept", [&](World& w) {
         testing::write_file(w.root + "/DXBOOKS/CANADA.CBK", "VE3AAA,ANOTHER LIST\n");
         set_time(w.root + "/DXBOOKS/CANADA.CBK", kSunday);
       }, {kCanada}, "DXBOOKS/CANADA.CBK holds 20 bytes, not 26"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    ASSERT_TRUE(w.site.running());
    ASSERT_TRUE(w.update().ok);
    w.imports.clear();
    w.site.requests();
    c.change(w);
    const World::Run run = w.update();
    EXPECT_TRUE(run.ok) << run.error;
    EXPECT_EQ(run.gets, Strings{});
    EXPECT_EQ(w.imports, c.imports);
    std::string whys;
    for (const BookFiles& book : run.fetched.books) {
      EXPECT_FALSE(book.new_files) << book.book;
      whys += book.book_changed;
    }
    EXPECT_EQ(whys, c.why);
    w.imports.clear();
    EXPECT_TRUE(w.update().ok);
    EXPECT_EQ(w.imports, Strings{});
  }
}

// --force imports every book again from the downloads held, asking no
// server at all; a book whose files are not held fails alone, and a dry
// run says what it would import and writes nothing.
TEST(Update, ForceImportsAgainFromTheCache) {
  if (test_site::python()[0] == '\0') GTEST_SKIP() << "no python3 for the test site";
  if (!http_support()) GTEST_SKIP() << http_support_hint();
  World w;
  ASSERT_TRUE(w.site.running());
  ASSERT_TRUE(w.update().ok);
  w.imports.clear();

  World::Run run = w.update(false, true);
  EXPECT_TRUE(run.ok) << run.error;
  EXPECT_EQ(run.requests, 0u);
  EXPECT_EQ(w.imports, (Strings{kFirstUs, kCanada}));
  std::map<std::string, UpdateFile::State> states;
  for (const UpdateFile& file : run.fetched.files) states[file.path] = file.state;
  using State = UpdateFile::State;
  EXPECT_EQ(states["complete/l_amat.zip"], State::kHeld);
  EXPECT_EQ(states["daily/l_am_wed.zip"], State::kAbsent);

  const auto before = files_below(w.root);
  w.imports.clear();
  run = w.update(true, true);
  EXPECT_TRUE(run.ok) << run.error;
  EXPECT_EQ(run.requests, 0u);
  EXPECT_TRUE(w.imports.empty());
  ASSERT_EQ(run.applied.books.size(), 2u);
  EXPECT_EQ(run.applied.books[1].state, ApplyReport::State::kWouldApply);
  EXPECT_EQ(files_below(w.root), before);

  std::filesystem::remove(w.root + "/cache/amateur_delim.zip");
  w.site.stop();
  run = w.update(false, true);
  EXPECT_FALSE(run.ok);
  EXPECT_EQ(w.imports, (Strings{kFirstUs}));
  ASSERT_EQ(run.applied.books.size(), 2u);
  EXPECT_EQ(run.applied.books[0].state, ApplyReport::State::kApplied);
  EXPECT_EQ(run.applied.books[1].state, ApplyReport::State::kNotFetched);
  EXPECT_NE(run.error.find("no canada/amateur_delim.zip is held in " + path_in(w.root, "cache")),
            std::string::npos)
      << run.error;
}

// Each book is fetched and imported on its own: a failure of one book's
// site, download or import leaves the other book to be brought up to date,
// and names itself.
TEST(Update, EachBookOnItsOwn) {
  if (test_site::python()[0] == '\0') GTEST_SKIP() << "no python3 for the test site";
  if (!http_support()) GTEST_SKIP() << http_support_hint();
  using State = ApplyReport::State;
  struct Case {
    const char* name;
    std::function<void(World&)> then;
    Strings imports;
    State us;
    State canada;
    const char* error;
  };
  const Case cases[] = {
      {"Canada's file missing on its server",
       [](World& w) { w.site.remove("canada/amateur_delim.zip"); }, {kFirstUs},
       State::kApplied, State::kNotFetched, "the server has no canada/amateur_delim.zip"},
      {"the US weekly file missing", [](World& w) { w.site.remove("complete/l_amat.zip"); },
       {kCanada}, State::kNotFetched, State::kApplied, "the server has no complete/l_amat.zip"},
      {"a US download cut short", [](World& w) { w.site.fault("daily/l_am_mon.zip", "cut"); },
       {kCanada}, State::kNotFetched, State::kApplied, "cut short"},
      {"the US import refused", [](World& w) {
         w.imports_end = World::Imports::kRefuse;
         w.ends_only = "us";
       }, {kFirstUs, kCanada}, State::kRefused, State::kApplied, "the import refused"},
      {"the Canada import failed", [](World& w) {
         w.imports_end = World::Imports::kFail;
         w.ends_only = "canada";
       }, {kFirstUs, kCanada}, State::kApplied, State::kFailed, "the import failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    ASSERT_TRUE(w.site.running());
    c.then(w);
    const World::Run run = w.update();
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(w.imports, c.imports);
    ASSERT_EQ(run.applied.books.size(), 2u);
    EXPECT_EQ(run.applied.books[0].state, c.us);
    EXPECT_EQ(run.applied.books[1].state, c.canada);
    EXPECT_NE(run.error.find(c.error), std::string::npos) << run.error;
    // The book that failed is as it was; the other is the new one.
    const std::string us = testing::read_file(w.root + "/CALLBK/CALLBKC.DAT");
    EXPECT_EQ(us, c.us == State::kApplied ? kFirstUs + "\n" : "the book before\n");
    EXPECT_EQ(testing::read_file(w.root + "/DXBOOKS/CANADA.CBK"),
              c.canada == State::kApplied ? kCanada + "\n" : "");
  }
}

// What killed runs leave in the cache (the info of a part that is gone,
// the second name of a record an earlier version kept while it replaced
// it, a record's temporary) goes with the next update; what is in use stays.
TEST(Update, TheNextUpdateRemovesWhatAKilledOneLeft) {
  if (test_site::python()[0] == '\0') GTEST_SKIP() << "no python3 for the test site";
  if (!http_support()) GTEST_SKIP() << http_support_hint();
  World w;
  ASSERT_TRUE(w.site.running());
  ASSERT_TRUE(w.update().ok);
  const std::string cache = w.root + "/cache/";
  const std::vector<std::string> leftovers = {".l_am_fri.zip.part.info", ".l_amat.zip.info.previous",
                                              ".applied.previous", ".applied.tmp-99999-abcdef"};
  for (const std::string& name : leftovers) testing::write_file(cache + name, "left\n");
  // A part cut short, with its info, stays for the next download to resume.
  testing::write_file(cache + ".l_am_thu.zip.part", "PK");
  testing::write_file(cache + ".l_am_thu.zip.part.info", "url x\n");
  const World::Run run = w.update();
  EXPECT_TRUE(run.ok) << run.error;
  for (const std::string& name : leftovers) {
    EXPECT_FALSE(std::filesystem::exists(cache + name)) << name;
  }
  EXPECT_TRUE(std::filesystem::exists(cache + ".l_am_thu.zip.part"));
  EXPECT_TRUE(std::filesystem::exists(cache + ".l_am_thu.zip.part.info"));
  EXPECT_TRUE(std::filesystem::exists(cache + "l_amat.zip.info"));
}

// A dry run asks and says what it would fetch and import, and writes
// nothing, not even the cache.
TEST(Update, DryRunWritesNothing) {
  if (test_site::python()[0] == '\0') GTEST_SKIP() << "no python3 for the test site";
  if (!http_support()) GTEST_SKIP() << http_support_hint();
  World w;
  ASSERT_TRUE(w.site.running());
  const auto before = files_below(w.root);
  World::Run run = w.update(true);
  ASSERT_TRUE(run.ok) << run.error;
  EXPECT_TRUE(run.gets.empty());
  EXPECT_TRUE(w.imports.empty());
  EXPECT_EQ(files_below(w.root), before);
  std::map<std::string, UpdateFile::State> states;
  for (const UpdateFile& file : run.fetched.files) states[file.path] = file.state;
  using State = UpdateFile::State;
  EXPECT_EQ(states, (std::map<std::string, State>{
                        {"complete/l_amat.zip", State::kWouldFetch},
                        {"daily/l_am_sun.zip", State::kAbsent},
                        {"daily/l_am_mon.zip", State::kWouldFetch},
                        {"daily/l_am_tue.zip", State::kWouldFetch},
                        {"daily/l_am_wed.zip", State::kAbsent},
                        {"daily/l_am_thu.zip", State::kAbsent},
                        {"daily/l_am_fri.zip", State::kAbsent},
                        {"daily/l_am_sat.zip", State::kLeftOut},
                        {"canada/amateur_delim.zip", State::kWouldFetch}}));
  ASSERT_EQ(run.applied.books.size(), 2u);
  EXPECT_EQ(run.applied.books[0].state, ApplyReport::State::kWouldApply);
}

// Without a date the order of the daily files cannot be told.
TEST(ChooseDailyFiles, NeedsTheDates) {
  UpdateFile weekly;
  weekly.path = "complete/l_amat.zip";
  std::vector<UpdateFile> dailies(2);
  dailies[0].path = "daily/l_am_sun.zip";
  dailies[0].state = UpdateFile::State::kAbsent;
  dailies[1].path = "daily/l_am_mon.zip";
  dailies[1].state = UpdateFile::State::kAsked;
  std::vector<size_t> chosen;
  std::string error;
  EXPECT_FALSE(choose_daily_files(weekly, dailies, chosen, &error));
  EXPECT_NE(error.find("no Last-Modified date for complete/l_amat.zip"), std::string::npos);
  weekly.stamp.modified = kSunday;
  EXPECT_FALSE(choose_daily_files(weekly, dailies, chosen, &error));
  EXPECT_NE(error.find("daily/l_am_mon.zip"), std::string::npos) << error;
  dailies[1].stamp.modified = kSunday + 1;
  ASSERT_TRUE(choose_daily_files(weekly, dailies, chosen, &error)) << error;
  EXPECT_EQ(chosen, std::vector<size_t>{1});
}

// A daily file is applied only when the server last modified it after the
// weekly file; one dated at the weekly file's second or before is of the
// week before.  The files chosen go oldest first, in the week's order for
// equal times.
TEST(ChooseDailyFiles, OnlyThoseAfterTheWeeklyFileOldestFirst) {
  constexpr int64_t kAbsent = INT64_MIN;
  const struct {
    const char* name;
    std::vector<int64_t> dailies;  // modified, in seconds after the weekly file
    std::vector<size_t> chosen;
  } cases[] = {
      {"at the weekly file's time", {0}, {}},
      {"a second after it", {1}, {0}},
      {"a day before it", {-kDay}, {}},
      {"absent", {kAbsent}, {}},
      {"a week of them", {-kDay, kDay, 2 * kDay, kAbsent, 0, 3 * kDay, -1}, {1, 2, 5}},
      {"oldest first", {3 * kDay, kDay, 2 * kDay}, {1, 2, 0}},
      {"equal times in the week's order", {kDay, kDay, 1}, {2, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateFile weekly;
    weekly.stamp.modified = kSunday;
    std::vector<UpdateFile> dailies(c.dailies.size());
    for (size_t i = 0; i < dailies.size(); ++i) {
      const bool absent = c.dailies[i] == kAbsent;
      dailies[i].state = absent ? UpdateFile::State::kAbsent : UpdateFile::State::kAsked;
      dailies[i].stamp.modified = absent ? -1 : kSunday + c.dailies[i];
    }
    std::vector<size_t> chosen;
    std::string error;
    ASSERT_TRUE(choose_daily_files(weekly, dailies, chosen, &error)) << error;
    EXPECT_EQ(chosen, c.chosen);
    for (size_t i = 0; i < dailies.size(); ++i) {
      const bool taken = std::find(chosen.begin(), chosen.end(), i) != chosen.end();
      const UpdateFile::State left = c.dailies[i] == kAbsent ? UpdateFile::State::kAbsent
                                                              : UpdateFile::State::kLeftOut;
      EXPECT_EQ(dailies[i].state, taken ? UpdateFile::State::kAsked : left) << i;
    }
  }
}

TEST(UpdateSettings, ReadFromTheInstallation) {
  RealSystem system;
  struct SettingsCase {
    const char* text;
    const char* error;  // nullptr: read
    const char* base;
    bool canada;
  };
  const SettingsCase cases[] = {
      {"", nullptr, kUlsBase, false},
      {"# a mirror\r\n\n  source = http://mirror.invalid/uls  \r\ncanada = yes\n", nullptr,
       "http://mirror.invalid/uls/", true},
      {"canada = no\n", nullptr, kUlsBase, false},
      // As an editor saves it with a byte order mark.
      {"\xEF\xBB\xBF" "canada = yes\r\n", nullptr, kUlsBase, true},
      {"source = ftp://mirror.invalid/\n", "update.conf:1: the source must be an http", "", false},
      {"\ncanada = maybe\n", "update.conf:2: canada takes yes or no", "", false},
      {"sourse = http://x.invalid/\n", "update.conf:1: unknown setting \"sourse\"", "", false},
      {"source http://x.invalid/\n", "update.conf:1: expected KEY = VALUE", "", false},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.text);
    testing::TempDir dir;
    testing::write_file(dir.path + "/update.conf", c.text);
    UpdateSettings settings;
    settings.root = dir.path;
    std::string error;
    const bool read = read_update_settings(system, settings, &error);
    // The text reads as the file does.
    UpdateSettings from_text;
    std::string text_error;
    EXPECT_EQ(parse_update_settings(c.text, "update.conf", from_text, &text_error), read);
    EXPECT_EQ(from_text.uls_base, settings.uls_base);
    EXPECT_EQ(from_text.canada, settings.canada);
    if (c.error != nullptr) {
      EXPECT_EQ(text_error.find(c.error), 0u) << text_error;
      EXPECT_FALSE(read);
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(settings.uls_base, c.base);
    EXPECT_EQ(settings.canada, c.canada);
    EXPECT_EQ(settings.canada_url, std::string(c.base) == kUlsBase
                                       ? std::string(kCanadaUrl)
                                       : std::string(c.base) + kMirrorCanadaPath);
  }
}

}  // namespace
}  // namespace talven::tools
