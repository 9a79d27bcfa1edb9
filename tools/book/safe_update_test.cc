// Updates of an installation that lookups read at the same moment: the
// program sees the old set or the new one, never a mix; a write killed or
// failing at any step leaves a whole installation; endless or huge input
// and a full disk end in a clear refusal with the installation as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/traced_run.h"
#include "testing/installation.h"

namespace talven::tools {
namespace {

namespace fs = std::filesystem;
using talven::testing::Installation;
using talven::testing::read_file;
using talven::testing::RunResult;
using talven::testing::run_book_tool;
using talven::testing::TempDir;
using talven::testing::write_file;

// Two versions of an installation's records: the same calls, lines of
// other lengths (so the US blocks begin at other calls) and other texts.
struct Versions {
  std::vector<std::string> calls;  // in both versions: US and UK calls
  std::string files[2];            // directory of each version's record files
};

Versions make_versions(const std::string& dir) {
  Versions v;
  std::mt19937 random(5);
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::map<std::string, bool> seen;
  while (v.calls.size() < 1500) {
    std::string call = std::string(1, "KNW"[random() % 3]) + std::to_string(random() % 10);
    for (int i = 0; i < 3; ++i) call += letters[random() % 26];
    if (!seen.emplace(call, true).second) continue;
    v.calls.push_back(call);
  }
  for (int i = 0; i < 40; ++i) v.calls.push_back("G" + std::to_string(i % 10) + "A" + std::string(1, letters[static_cast<size_t>(i / 10)]));
  for (int version = 0; version < 2; ++version) {
    const std::string name = version == 0 ? "A" : "B";
    v.files[version] = dir + "/" + name;
    std::string us, uk, wp;
    for (size_t i = 0; i < v.calls.size(); ++i) {
      const std::string& call = v.calls[i];
      // Version B's lines are longer by a varying amount.
      const std::string filler(version == 0 ? i % 7 : 20 + i % 31, 'f');
      const std::string line = call + ",NAME-" + name + "-" + call + ",,F," + filler +
                               ",,,,STREET-" + name + ",CITY,,POST\n";
      (call[0] == 'G' ? uk : us) += line;
      wp += call + ",WP-" + name + "-" + call + "\n";
    }
    write_file(v.files[version] + "/us.txt", us);
    write_file(v.files[version] + "/uk.txt", uk);
    write_file(v.files[version] + "/wp.txt", wp);
  }
  return v;
}

// Builds version `version` (0 or 1) into the installation.
RunResult build(const Installation& install, const Versions& v, int version,
                const std::vector<std::string>& env = {}) {
  const std::string& files = v.files[version];
  RunResult books = run_book_tool({"build", install.root, "--us", files + "/us.txt", "--uk",
                                   files + "/uk.txt", "--allow-shrink"},
                                  "/", env);
  if (books.status != 0) return books;
  return run_book_tool({"wp", install.root, "--from", files + "/wp.txt"}, "/", env);
}

// What a lookup of `call` showed: its record's version ("A", "B"), its WP
// text's version, or "" where the output is neither version's.
struct Shown {
  std::string record, wp;
};

Shown shown(const RunResult& run, const std::string& call) {
  Shown s;
  for (const char* version : {"A", "B"}) {
    const std::string name = std::string("NAME-") + version + "-" + call;
    if (run.out.find(name) != std::string::npos &&
        run.out.find(std::string("STREET-") + version) != std::string::npos) {
      s.record = version;
    }
    if (run.out.find(std::string("L18 WP-") + version + "-" + call + "\n\n") !=
        std::string::npos) {
      s.wp = version;
    }
  }
  return s;
}

void lay_out(const Installation& install) {
  install.write("DXBOOKS/ITALY.CBK", "");
  install.write("DXBOOKS/CANADA.CBK", "");
}

// Readers look known calls up while the installation is rebuilt back and
// forth: every answer is one version's record and one version's WP text.
// Where the file system cannot exchange two directories (the build notes
// that it switched by two renames, as on Windows), a lookup between the
// two renames finds no set and ends on its notice that a file cannot be
// opened: counted apart, never a wrong answer.
TEST(SafeUpdate, ReadersSeeTheOldSetOrTheNewNeverAMix) {
  TempDir dir;
  const Versions v = make_versions(dir.path);
  Installation install;
  lay_out(install);
  { const RunResult first = build(install, v, 0); ASSERT_EQ(first.status, 0) << first.err; }

  std::atomic<bool> stop{false};
  std::atomic<int64_t> lookups{0}, wrong{0}, switches{0}, between{0};
  std::atomic<bool> two_renames{false};
  std::vector<std::string> wrong_answers;
  std::mutex wrong_mutex;
  const auto started = std::chrono::steady_clock::now();
  const double limit = talven::testing::hang_limit(90);
  auto elapsed = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  };
  // The readers are stopped and joined however the writer's loop ends (a
  // failed assertion returns from the test at once).
  std::vector<std::thread> readers;
  struct JoinReaders {
    std::atomic<bool>& stop;
    std::vector<std::thread>& readers;
    ~JoinReaders() {
      stop = true;
      for (std::thread& t : readers) {
        if (t.joinable()) t.join();
      }
    }
  } join_readers{stop, readers};
  for (int r = 0; r < 4; ++r) {
    readers.emplace_back([&, r] {
      std::mt19937 random(static_cast<unsigned>(r));
      while (!stop) {
        const std::string& call = v.calls[random() % v.calls.size()];
        const RunResult run = install.lookup(call);
        const Shown s = shown(run, call);
        ++lookups;
        // The US book or a WP file that cannot be opened: "PATH B4" (the
        // books) or "Cannot open PATH" (the WP files), and nothing mixed.
        const bool set_missing =
            run.status == 1 && (run.out.find(" B4\nB2\n") != std::string::npos ||
                                run.out.find("Cannot open ") != std::string::npos);
        if (set_missing) {
          ++between;
          continue;
        }
        if (run.status != 0 || s.record.empty() || s.wp.empty()) {
          ++wrong;
          std::lock_guard<std::mutex> hold(wrong_mutex);
          if (wrong_answers.size() < 3) {
            wrong_answers.push_back(call + " (status " + std::to_string(run.status) +
                                    (run.timed_out ? ", timed out" : "") + "):\n" + run.out +
                                    run.err);
          }
        }
      }
    });
  }
  // Under wine every lookup starts a Windows process through its server,
  // about 15 a second here: fewer lookups fit in the time.
  const bool under_wine =
      talven::testing::host_is_windows() && !talven::testing::emulator_command().empty();
  const int64_t enough = under_wine ? 2000 : 10000;
  int version = 0;
  while ((lookups < enough || switches < 100) && elapsed() < limit) {
    version = 1 - version;
    const RunResult built = build(install, v, version);
    ASSERT_EQ(built.status, 0) << "switch " << switches << " to version " << version << ":\n"
                               << built.out << built.err;
    if ((built.out + built.err).find("switched by two renames") != std::string::npos) {
      two_renames = true;
    }
    ++switches;
  }
  stop = true;
  for (std::thread& t : readers) t.join();
  std::cout << "race: " << lookups << " lookups, " << switches << " switches, " << wrong
            << " wrong answers, " << between << " between two renames in " << elapsed()
            << " s\n";
  EXPECT_EQ(wrong, 0) << (wrong_answers.empty() ? "" : wrong_answers.front());
  if (!two_renames) {
    EXPECT_EQ(between, 0);
  }
  EXPECT_GE(lookups, enough);
  EXPECT_GE(switches, 100);
}

// A build killed at its Nth file operation, for every N, leaves each set
// whole: lookups give the old answer or the new, the check finds no
// problem, and the next build leaves no temporary behind.
TEST(SafeUpdate, AKilledBuildLeavesAWholeInstallation) {
  TempDir dir;
  const Versions v = make_versions(dir.path);
  Installation install;
  lay_out(install);
  { const RunResult first = build(install, v, 0); ASSERT_EQ(first.status, 0) << first.err; }
  int kills = 0;
  int warned = 0;  // checks that listed what a killed write left
  for (int64_t step = 1;; ++step) {
    SCOPED_TRACE(step);
    const RunResult killed =
        build(install, v, 1, {"TALVEN_BOOK_KILL_AT=" + std::to_string(step)});
    if (killed.status == 0) break;
    ASSERT_TRUE(killed.killed) << killed.status << killed.err;  // killed, not refused
    ++kills;
    // Where directories cannot be exchanged (Windows), a set is switched
    // by two renames, and a write killed between them leaves it missing
    // until a command rolls the write back (check --repair here): then
    // every lookup is whole again.
    const bool two_renames = talven::testing::host_is_windows();
    bool missing = false;
    const auto look_up = [&](bool may_be_missing) {
      for (const std::string& call : {v.calls[0], v.calls[700], v.calls.back()}) {
        const Shown s = shown(install.lookup(call), call);
        if (may_be_missing && (s.record.empty() || s.wp.empty())) {
          missing = true;
          continue;
        }
        EXPECT_FALSE(s.record.empty() || s.wp.empty()) << call;
      }
    };
    look_up(two_renames);
    const RunResult checked = run_book_tool({"check", install.root, "--repair"});
    EXPECT_EQ(checked.status, 0) << checked.out;
    if (missing) look_up(false);
    warned += checked.out.find("warning: ") != std::string::npos &&
              checked.out.find("left by a write that was stopped") != std::string::npos;
    { const RunResult first = build(install, v, 0); ASSERT_EQ(first.status, 0) << first.err; }
    for (const auto& entry : fs::recursive_directory_iterator(install.root)) {
      EXPECT_EQ(entry.path().string().find(".tmp-"), std::string::npos) << entry.path();
    }
  }
  std::cout << "kills: " << kills << " builds killed, one at each file operation; " << warned
            << " checks listed what the killed build left\n";
  EXPECT_GT(kills, 10);
  EXPECT_GT(warned, 0);
}

// A build whose Nth file operation fails, for every N, changes nothing a
// reader sees and says that the installation is as it was.
TEST(SafeUpdate, AFailedSwitchPutsBackWhatWasSwitched) {
  TempDir dir;
  const Versions v = make_versions(dir.path);
  Installation install;
  lay_out(install);
  { const RunResult first = build(install, v, 0); ASSERT_EQ(first.status, 0) << first.err; }
  const std::string us = install.path("CALLBK/CALLBKC.DAT");
  const std::string index = install.path("CALLBK/CALLBKC.IDX");
  const std::string uk = install.path("DXBOOKS/UK.CBK");
  const std::string before = read_file(us) + read_file(index) + read_file(uk);
  int failures = 0;
  for (int64_t step = 1;; ++step) {
    SCOPED_TRACE(step);
    const RunResult failed = run_book_tool(
        {"build", install.root, "--us", v.files[1] + "/us.txt", "--uk", v.files[1] + "/uk.txt",
         "--allow-shrink"},
        "/", {"TALVEN_BOOK_FAIL_AT=" + std::to_string(step)});
    if (failed.status == 0) break;
    ++failures;
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("as it was"), std::string::npos) << failed.err;
    EXPECT_EQ(read_file(us) + read_file(index) + read_file(uk), before);
  }
  std::cout << "failures: " << failures << " builds failed, one at each file operation\n";
  EXPECT_GT(failures, 10);
  EXPECT_NE(read_file(us) + read_file(index) + read_file(uk), before);  // switched at last
}

// Three books of two versions, for the writes that switch more than one
// book at once: the record files us.txt, uk.txt and it.txt of version A
// and of version B, every record of a version naming it.
struct ThreeBooks {
  std::string files[2];
};

ThreeBooks make_three_books(const std::string& dir) {
  ThreeBooks books;
  for (int version = 0; version < 2; ++version) {
    const std::string name = version == 0 ? "A" : "B";
    books.files[version] = dir + "/three-" + name;
    std::string us, uk, it;
    for (int i = 0; i < 300; ++i) {
      const std::string suffix = std::string(1, 'A' + i / 26 % 26) + std::string(1, 'A' + i % 26);
      const std::string filler(version == 0 ? i % 5 : 10 + i % 17, 'f');
      us += "K" + std::to_string(i % 10) + "A" + suffix + ",NAME-" + name + "," + filler + "\n";
      if (i < 50) {
        uk += "G" + std::to_string(i % 10) + suffix + ",NAME-" + name + ",FIRST\n";
        it += "I" + std::to_string(i % 10) + suffix + ",NAME-" + name + ",FIRST\n";
      }
    }
    write_file(books.files[version] + "/us.txt", us);
    write_file(books.files[version] + "/uk.txt", uk);
    write_file(books.files[version] + "/it.txt", it);
  }
  write_file(dir + "/wp.txt", "K0AAA,QSL VIA BUREAU\n");
  return books;
}

std::vector<std::string> build_three_args(const Installation& install, const ThreeBooks& books,
                                          int version) {
  const std::string& files = books.files[version];
  return {"build", install.root, "--us", files + "/us.txt", "--uk", files + "/uk.txt",
          "--italy", files + "/it.txt", "--allow-shrink"};
}

// An installation of version A of the three books, with an empty Canada
// book and the WP files.
void lay_out_three(const Installation& install, const ThreeBooks& books, const std::string& dir) {
  install.write("DXBOOKS/CANADA.CBK", "");
  ASSERT_EQ(run_book_tool({"wp", install.root, "--from", dir + "/wp.txt"}).status, 0);
  ASSERT_EQ(run_book_tool(build_three_args(install, books, 0)).status, 0);
}

// The version each of the three books holds, "A" or "B" ("?" for a book
// that holds neither whole), US, UK and Italian book in that order.
std::string versions_held(const Installation& install) {
  std::string held;
  for (const char* book : {"CALLBK/CALLBKC.DAT", "DXBOOKS/UK.CBK", "DXBOOKS/ITALY.CBK"}) {
    const std::string text = read_file(install.path(book));
    const auto count = [&](const std::string& mark) {
      size_t n = 0;
      for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) ++n;
      return n;
    };
    const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    held += lines > 0 && count(",NAME-A") == lines ? "A"
            : lines > 0 && count(",NAME-B") == lines ? "B"
                                                     : "?";
  }
  return held;
}

// A build of version 1 of the three books under strace, which injects
// `inject` ("renameat:signal=TERM:when=3", ...) into the system calls
// `traced`.  Sets `skip` when strace cannot trace here.
RunResult build_under_strace(const Installation& install, const ThreeBooks& books,
                             const std::string& traced, const std::string& inject,
                             std::string* skip) {
  *skip = test_site::why_no_strace();
  if (!skip->empty()) return {};
  return test_site::run_traced({"-e", "trace=" + traced, "-e", "inject=" + inject},
                               build_three_args(install, books, 1), skip);
}

// A signal among the switches of a build of three books (strace sends it
// at the Nth rename, renameat, for every N): the books are all old or all new, never
// a mix, and the tool says which.
TEST(SafeUpdate, ASignalAmongTheSwitchesLeavesAllBooksOldOrAllNew) {
  TempDir dir;
  const ThreeBooks books = make_three_books(dir.path);
  Installation install;
  lay_out_three(install, books, dir.path);
  int put_back = 0, completed = 0;
  for (int when = 1; when <= 20; ++when) {
    SCOPED_TRACE(when);
    std::string skip;
    const RunResult run = build_under_strace(
        install, books, "renameat", "renameat:signal=TERM:when=" + std::to_string(when), &skip);
    if (!skip.empty()) GTEST_SKIP() << skip;
    ASSERT_FALSE(run.timed_out);
    const std::string held = versions_held(install);
    if (run.status == 0) {
      EXPECT_EQ(held, "BBB");
      break;  // no rename left to signal at
    }
    EXPECT_TRUE(held == "AAA" || held == "BBB") << held << "\n" << run.err;
    if (held == "AAA") {
      // Before the switches begin, the signal ends the build at once.
      const bool among = run.err.find("came while the new files were switched in") !=
                         std::string::npos;
      put_back += among;
      if (among) {
        EXPECT_NE(run.err.find("SIGTERM came while the new files were switched in; what was "
                               "switched in was put back: the installation is as it was"),
                  std::string::npos) << run.err;
      }
    } else {
      ++completed;
      EXPECT_NE(run.err.find("the write had ended"), std::string::npos) << run.err;
    }
    const RunResult checked = run_book_tool({"check", install.root});
    EXPECT_EQ(checked.status, 0) << checked.out;
    ASSERT_EQ(run_book_tool(build_three_args(install, books, 0)).status, 0);
  }
  std::cout << "signals: " << put_back << " builds put back, " << completed
            << " signalled after their last switch\n";
  EXPECT_GE(put_back, 2);  // at the UK and the Italian switch
}

// A build of three books killed at its Nth file operation, for every N:
// status and check say that a write was stopped, change nothing and name
// the command that puts it back; check --repair puts back what the killed
// build had switched in and says so, and afterwards the books are all old
// or all new.
TEST(SafeUpdate, AKilledBuildOfThreeBooksIsRolledBackByTheNextCommand) {
  TempDir dir;
  const ThreeBooks books = make_three_books(dir.path);
  Installation install;
  lay_out_three(install, books, dir.path);
  int kills = 0, rolled_back = 0;
  for (int64_t step = 1;; ++step) {
    SCOPED_TRACE(step);
    const RunResult killed = run_book_tool(build_three_args(install, books, 1), "/",
                                           {"TALVEN_BOOK_KILL_AT=" + std::to_string(step)});
    if (killed.status == 0) {
      EXPECT_EQ(versions_held(install), "BBB");
      break;
    }
    ASSERT_TRUE(killed.killed) << killed.status << killed.err;  // killed, not refused
    ++kills;
    const std::string before = versions_held(install);
    const RunResult status = run_book_tool({"status", install.root});
    const RunResult looked = run_book_tool({"check", install.root});
    EXPECT_EQ(versions_held(install), before);
    const bool stopped = status.err.find("left this plan") != std::string::npos;
    EXPECT_EQ(looked.out.find("left this plan") != std::string::npos, stopped) << looked.out;
    EXPECT_EQ(looked.status, stopped ? 1 : 0) << looked.out;
    if (stopped) {
      EXPECT_NE(status.err.find("talven-book check " + install.root + " --repair"),
                std::string::npos) << status.err;
    }
    const RunResult checked = run_book_tool({"check", install.root, "--repair"});
    EXPECT_EQ(checked.status, 0) << checked.out;
    const std::string held = versions_held(install);
    EXPECT_TRUE(held == "AAA" || held == "BBB") << held << "\n" << checked.err;
    if (checked.err.find("was rolled back") != std::string::npos) {
      ++rolled_back;
      EXPECT_EQ(held, "AAA") << checked.err;
    }
    // Once rolled back, nothing is left to roll back.
    EXPECT_EQ(run_book_tool({"check", install.root}).err, "");
    {
      const RunResult again = run_book_tool(build_three_args(install, books, 0));
      ASSERT_EQ(again.status, 0) << again.err;
    }
    for (const auto& entry : fs::recursive_directory_iterator(install.root)) {
      const std::string name = entry.path().filename().string();
      EXPECT_EQ(name.find(".tmp-"), std::string::npos) << entry.path();
      EXPECT_EQ(name.find(".talven-book-plan"), std::string::npos) << entry.path();
    }
  }
  std::cout << "three-book kills: " << kills << " builds killed, " << rolled_back
            << " rolled back by the next command\n";
  EXPECT_GT(kills, 10);
  EXPECT_GE(rolled_back, 2);
}

// Every sync of a build of three books failing from the Nth on, for every
// N (strace injects EIO): the build fails and puts back what it switched,
// and its messages say so, and what the failed syncs mean, even where the
// syncs of the putting back fail too; none claims a new book stayed.
TEST(SafeUpdate, FailedSyncsInARollbackAreToldAsWhatTheyAre) {
  TempDir dir;
  const ThreeBooks books = make_three_books(dir.path);
  Installation install;
  lay_out_three(install, books, dir.path);
  int told_durability = 0;
  for (int when = 1; when <= 40; ++when) {
    SCOPED_TRACE(when);
    std::string skip;
    const RunResult run = build_under_strace(
        install, books, "fsync", "fsync:error=EIO:when=" + std::to_string(when) + "+", &skip);
    if (!skip.empty()) GTEST_SKIP() << skip;
    ASSERT_FALSE(run.timed_out);
    if (run.status == 0) {
      EXPECT_EQ(versions_held(install), "BBB");
      break;  // no sync left to fail
    }
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(versions_held(install), "AAA") << run.err;
    EXPECT_NE(run.err.find("the installation is as it was"), std::string::npos) << run.err;
    for (const char* untrue : {"stays in place", "could not be put back", "not every switch"}) {
      EXPECT_EQ(run.err.find(untrue), std::string::npos) << run.err;
    }
    if (run.err.find("was put back: the installation is as it was (but cannot sync the "
                     "directory") != std::string::npos) {
      ++told_durability;
      EXPECT_NE(run.err.find("a crash could bring back the new files"), std::string::npos)
          << run.err;
    }
    ASSERT_EQ(run_book_tool(build_three_args(install, books, 0)).status, 0);
  }
  std::cout << "failed syncs: " << told_durability
            << " builds put back with a directory they could not sync\n";
  EXPECT_GE(told_durability, 2);
}

// Input without end, or far too long lines, is refused while it is read;
// running out of memory is a failure like any other.  None of them changes
// the installation or leaves a file behind.
TEST(SafeUpdate, EndlessInputAndNoMemoryAreRefusedCleanly) {
  TempDir dir;
  Installation install;
  write_file(dir.path + "/us.txt", "K3ABC,GOOD\n");
  ASSERT_EQ(run_book_tool({"build", install.root, "--us", dir.path + "/us.txt"}).status, 0);
  const std::string sparse = dir.path + "/sparse.txt";
  talven::testing::write_sparse_file(sparse, int64_t{4} << 30, "");
  std::string big;
  for (int i = 0; i < 200000; ++i) {
    // 200,000 calls of the US form, KA0AAA on, each once.
    big += "K" + std::string(1, 'A' + i / 17576 % 26) + std::to_string(i % 10) +
           std::string(1, 'A' + i / 676 % 26) + std::string(1, 'A' + i / 26 % 26) +
           std::string(1, 'A' + i % 26) + "," + std::string(150, 'x') + "\n";
  }
  write_file(dir.path + "/big.txt", big);
  const auto before = talven::testing::snapshot_files(install.dir.path);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {"a device without end", {"build", install.root, "--us", "/dev/zero"},
       "/dev/zero:1: a line of more than 254 characters"},
      {"a file of 4 GB without a line feed", {"build", install.root, "--us", sparse},
       "sparse.txt:1: a line of more than 254 characters"},
      {"WP texts from it", {"wp", install.root, "--from", sparse},
       "sparse.txt:1: a line of more than 254 characters"},
      {"no memory", {"sh", "-c", "ulimit -v 60000; exec " TALVEN_BOOK_BINARY " build " +
                                     install.root + " --us " + dir.path + "/big.txt"},
       "out of memory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A memory limit leaves no room for the address sanitizer's shadow; and
    // under an emulator it bounds the emulator itself, which cannot even
    // reserve its translation buffer (128 MB) in it, not the tool.
    if (talven::testing::host_is_windows() && (c.args[0] == "sh" || c.args[3] == "/dev/zero")) {
      std::cout << c.name << ": not run on Windows, which has neither /dev/zero nor a shell's "
                             "memory limit\n";
      continue;
    }
    if (c.args[0] == "sh" && (talven::testing::built_with_sanitizers() ||
                              !talven::testing::emulator_command().empty())) {
      std::cout << c.name << ": not run in this build (a memory limit would bound "
                << (talven::testing::built_with_sanitizers() ? "the sanitizer's shadow"
                                                             : "the emulator")
                << ", not the tool)\n";
      continue;
    }
    const RunResult run = c.args[0] == "sh"
                              ? talven::testing::run_process("/bin/sh", {c.args[1], c.args[2]},
                                                             "/", "/usr/bin:/bin", 60)
                              : run_book_tool(c.args);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(talven::testing::snapshot_files(install.dir.path), before);
  }
}

}  // namespace
}  // namespace talven::tools
