// Tests of talven-book check: a good installation passes, and each kind of
// damage is named with its file.
#include "book/check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "book/build.h"
#include "book/wp_build.h"
#include "format/call_key.h"
#include "records/text_encoding.h"
#include "testing/books.h"
#include "testing/installation.h"
#include "system/real_system.h"

namespace talven::tools {
namespace {

namespace fs = std::filesystem;
using enum BookKind;
using talven::testing::RunResult;
using talven::testing::TempDir;
using talven::testing::read_file;
using talven::testing::run_book_tool;
using talven::testing::snapshot_files;
using talven::testing::write_file;

// A good installation under a temporary root, built through the API with
// small blocks so the index has several entries.
struct GoodInstallation {
  TempDir dir;
  std::string root = dir.path + "/good";
  GoodInstallation() {
    RealSystem system;
    BookLines books;
    books[book_index(BOOK_US)].emplace();
    for (int i = 0; i < 40; ++i) {
      // K0AA, K0AB, ... K0AZ, K1AA, ... K1AN: sorted K0AA, K1AA, K0AB, ...
      std::string call = "K" + std::to_string(i / 26) + "A" + std::string(1, 'A' + i % 26);
      books[book_index(BOOK_US)]->push_back({call + ",NAME,,F,,,,,STREET " + std::to_string(i), ""});
    }
    books[book_index(BOOK_US)]->push_back({"W2GB,G3AAA", ""});
    books[book_index(BOOK_UK)].emplace(std::vector<RecordLine>{
        {"G3AAA,BROWN,,DAVID", ""}, {"G4XYZ,G3AAA", ""}, {"G0USA,K0AA", ""}});
    books[book_index(BOOK_ITALY)].emplace(std::vector<RecordLine>{{"I2ABC,ROSSI,,MARIO", ""}});
    books[book_index(BOOK_CANADA)].emplace(std::vector<RecordLine>{{"VE3ABC,TREMBLAY,,MARIE", ""}});
    BuildOptions options;
    options.block_size = 256;
    const Outcome built = build_books(system, root, books, options);
    EXPECT_TRUE(built.ok());
    std::vector<WpLine> wp = {{"K0AA", "TEXT", ""}, {"G3AAA", "TEXT", ""}};
    EXPECT_TRUE(build_wp(system, root, wp, options).ok());
  }
};

TEST(Check, TheSampleAndAFreshBuildPass) {
  GoodInstallation good;
  for (const std::string& root : {std::string(TALVEN_SAMPLE_ROOT), good.root}) {
    RunResult run = run_book_tool({"check", root});
    EXPECT_EQ(run.status, 0) << root << "\n" << run.out;
    EXPECT_NE(run.out.find("no problems found"), std::string::npos) << run.out;
  }
}

// A book's previous generation left behind, read-only (attrib +r, which
// keeps Windows from deleting a file), is warned of by check, and the next
// write of the book removes it.
TEST(Check, APreviousGenerationLeftReadOnlyIsNamedAndGoesWithTheNextWrite) {
  GoodInstallation good;
  const std::string book = good.root + "/DXBOOKS/CANADA.CBK";
  const std::string previous = good.root + "/DXBOOKS/.CANADA.CBK.previous";
  fs::copy_file(book, previous);
  fs::permissions(previous, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  RunResult run = run_book_tool({"check", good.root});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("DXBOOKS/.CANADA.CBK.previous: the previous generation of CANADA.CBK, "
                         "left by a write that could not remove it"),
            std::string::npos)
      << run.out;
  write_file(good.dir.path + "/canada.txt", "VE3ABC,TREMBLAY,,MARIE\n");
  run = run_book_tool({"build", good.root, "--canada", good.dir.path + "/canada.txt"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_FALSE(fs::exists(previous));
  run = run_book_tool({"check", good.root});
  EXPECT_EQ(run.out.find("warning"), std::string::npos) << run.out;
}

// Each damage done to a copy of a good installation is named by `check`,
// which exits with 1 and changes no file.
TEST(Check, NamesEachDamage) {
  GoodInstallation good;
  std::string us = "/CALLBK/CALLBKC.DAT";
  std::string index = "/CALLBK/CALLBKC.IDX";
  std::string uk = "/DXBOOKS/UK.CBK";
  std::string wp_index = "/wp/WP_SYS.NDX";
  std::string wp_records = "/wp/WP.SYS";
  auto wp_index_of = [](const std::vector<talven::testing::WpEntry>& entries) {
    return talven::testing::wp_index(entries);
  };
  struct Case {
    const char* name;
    std::function<void(const std::string&)> damage;
    std::string message;
  } cases[] = {
      {"two lines swapped",
       [&](const std::string& root) {
         std::string text = read_file(root + us);
         size_t a = text.find('\n'), b = text.find('\n', a + 1), c = text.find('\n', b + 1);
         std::string second = text.substr(a + 1, b - a), third = text.substr(b + 1, c - b);
         write_file(root + us, text.substr(0, a + 1) + third + second + text.substr(c + 1));
       },
       us + ":3: out of order: \"K 1AA \" sorts before the line above it, \"K 0AB \""},
      {"a carriage return",
       [&](const std::string& root) {
         std::string text = read_file(root + uk);
         text.insert(text.find('\n'), "\r");
         write_file(root + uk, text);
       },
       uk + ":1: a carriage return, which the program's reader drops"},
      {"the index cut",
       [&](const std::string& root) {
         std::string text = read_file(root + index);
         write_file(root + index, text.substr(0, text.size() - 4));
       },
       index + ": the header names "},
      {"an entry pointing at the wrong line",
       [&](const std::string& root) {
         std::string text = read_file(root + index);
         text.replace(48 + 2 * 6, 6, text.substr(48 + 1 * 6, 6));
         write_file(root + index, text);
       },
       index + ": entry 2 (byte 60) holds "},
      {"a cross-reference cycle",
       [&](const std::string& root) {
         std::string text = read_file(root + uk);
         size_t at = text.find("G3AAA,BROWN,,DAVID");
         write_file(root + uk, text.replace(at, 18, "G3AAA,G4XYZ"));
       },
       uk + ":2: cross-reference cycle: \"G3AAA\" -> \"G4XYZ\" -> \"G3AAA\""},
      {"a reference that breaks further down a chain",
       [&](const std::string& root) {
         std::string text = read_file(root + uk);
         size_t at = text.find("G3AAA,BROWN,,DAVID");
         write_file(root + uk, text.replace(at, 18, "G3AAA,G9ZZZ"));
       },
       // G0USA, G3AAA, G4XYZ: G4XYZ leads to G3AAA on line 2, which names
       // a call no book holds.
       uk + ":3: cross-reference chain \"G4XYZ\" -> \"G3AAA\" -> \"G9ZZZ\" "
            "breaks at line 2 of "},
      {"WP keys out of order",
       [&](const std::string& root) {
         write_file(root + wp_index, wp_index_of({{"K0AA", 0}, {"G3AAA", 1}}));
       },
       wp_index + ": entry 1 (byte 10, \"G3AAA\") sorts before the entry above it"},
      {"a WP key twice",
       [&](const std::string& root) {
         write_file(root + wp_index, wp_index_of({{"G3AAA", 0}, {"G3AAA", 1}}));
       },
       wp_index + ": entry 1 (byte 10, \"G3AAA\") repeats the key"},
      {"a WP record past WP.SYS",
       [&](const std::string& root) {
         write_file(root + wp_index, wp_index_of({{"G3AAA", 0}, {"K0AA", 2}}));
       },
       wp_index + ": entry 1 (byte 10, \"K0AA\") names record 2, but "},
      {"a part entry at the end of the WP index",
       [&](const std::string& root) {
         write_file(root + wp_index, read_file(root + wp_index) + "K9");
       },
       wp_index + ": ends with a part entry of 2 bytes"},
      {"WP.SYS missing",
       [&](const std::string& root) { fs::remove(root + wp_records); },
       wp_records + ": cannot be opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir copy;
    talven::testing::copy_tree(good.root, copy.path);
    c.damage(copy.path);
    auto before = snapshot_files(copy.path);
    RunResult run = run_book_tool({"check", copy.path});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(copy.path + c.message), std::string::npos) << run.out;
    EXPECT_EQ(snapshot_files(copy.path), before);
  }
}

// A book line that is not text of the encoding the books are written in
// (--text-encoding, else update.conf's text-encoding, else the system's)
// is named with the byte; the same bytes in a book of an encoding that
// has them pass.
TEST(Check, NamesALineThatIsNotTextOfTheBooksEncoding) {
  const bool utf8_here = default_text_encoding() == TextEncoding::kUtf8;
  const std::string canada = "/DXBOOKS/CANADA.CBK";
  const struct {
    const char* name;
    std::string line;      // the Canada book's one line
    std::string settings;  // ROOT/update.conf, "" for none
    std::vector<std::string> options;
    std::string message;   // "" when the check passes
  } cases[] = {
      {"Latin-1, the system's encoding", "VE3ABC,TREMBLAY,,MARI\xC9", "", {},
       utf8_here ? ":1: byte 0xC9 (byte 22 of the line) is not utf-8 text" : ""},
      {"Latin-1 in a Windows-1252 installation", "VE3ABC,TREMBLAY,,MARI\xC9",
       "text-encoding = windows-1252\n", {}, ""},
      {"the command line first", "VE3ABC,TREMBLAY,,MARI\xC9", "text-encoding = windows-1252\n",
       {"--text-encoding", "utf-8"}, ":1: byte 0xC9 (byte 22 of the line) is not utf-8 text"},
      {"UTF-8 in an ASCII book", "VE3ABC,TREMBLAY,,MARIÉ", "", {"--text-encoding", "ascii"},
       ":1: byte 0xC3 (byte 22 of the line) is not ascii text"},
      {"UTF-8 in a UTF-8 book", "VE3ABC,TREMBLAY,,MARIÉ", "", {"--text-encoding", "utf-8"}, ""},
      {"a byte Windows-1252 leaves undefined", "VE3ABC,TREMBLAY,,MARI\x81",
       "text-encoding = windows-1252\n", {},
       ":1: byte 0x81 (byte 22 of the line) is not windows-1252 text"},
      {"every byte is a character of cp437", "VE3ABC,TREMBLAY,,MARI\x81", "",
       {"--text-encoding", "cp437"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GoodInstallation good;
    write_file(good.root + canada, c.line + "\n");
    if (!c.settings.empty()) write_file(good.root + "/update.conf", c.settings);
    std::vector<std::string> args = {"check", good.root};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult run = run_book_tool(args);
    if (c.message.empty()) {
      EXPECT_EQ(run.status, 0) << run.out;
      continue;
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(good.root + canada + c.message), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(good.root + canada + ": to mend it, import it again with talven-book "
                                                "import-ised"),
              std::string::npos)
        << run.out;
  }

  // An update.conf that cannot be read is said, and the system's encoding
  // taken.
  GoodInstallation good;
  write_file(good.root + "/update.conf", "text-encoding = latin1\n");
  const RunResult run = run_book_tool({"check", good.root});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.err.find("update.conf:1: text-encoding takes utf-8, windows-1252, cp437, cp850 or "
                         "ascii, not \"latin1\"; the books' text is judged as "),
            std::string::npos)
      << run.err;
}

// The closing line counts every problem, the ones not shown too, and a
// root that is not there is said in one line.
TEST(Check, CountsEveryProblemAndNamesAMissingRoot) {
  GoodInstallation good;
  std::string uk;
  for (int i = 0; i < 60; ++i) {
    uk += "G0A" + std::string(1, static_cast<char>('A' + i / 26)) +
          std::string(1, static_cast<char>('A' + i % 26)) + ",NAME,,JOHN\r\n";
  }
  write_file(good.root + "/DXBOOKS/UK.CBK", uk);
  RunResult run = run_book_tool({"check", good.root});
  EXPECT_EQ(run.status, 1);
  const std::string path = good.root + "/DXBOOKS/UK.CBK";
  EXPECT_NE(run.out.find("\n" + path + ": 10 more problems not shown\n"),
            std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\n" + path + ": to mend it, build the UK book again"),
            std::string::npos) << run.out;
  // 60 carriage returns; the US cross-reference W2GB -> G3AAA and the UK
  // ones now lead nowhere, but G4XYZ and G0USA are gone with the old book.
  const std::string last = run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1);
  EXPECT_EQ(last, good.root + ": 61 problems found\n");

  run = run_book_tool({"check", good.dir.path + "/none"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "talven-book check: " + good.dir.path +
                         "/none does not exist; give the directory that holds "
                         "CALLBK/, DXBOOKS/ and wp/ (or check --config FILE)\n");
}

// A check that runs while the US book and the WP files are built again and
// again, a large set and a small one in turn: every check finds a whole
// set, old or new, and so no problem; before the files of a set were
// opened together, the index of one build was judged against the book of
// the other.  Where the file system cannot exchange two directories (the
// build says it switched by two renames, as on Windows), a check between
// the renames finds a set's files missing: counted apart, never a mix.
TEST(Check, ASetSwitchedInWhileItIsCheckedIsCheckedOldOrNew) {
  TempDir dir;
  const std::string root = dir.path + "/calls";
  fs::create_directories(root + "/DXBOOKS");
  for (const char* book : {"UK.CBK", "ITALY.CBK", "CANADA.CBK"}) {
    write_file(root + "/DXBOOKS/" + book, "");
  }
  const int counts[2] = {4000, 20};
  for (int version = 0; version < 2; ++version) {
    std::string us, wp;
    for (int i = 0; i < counts[version]; ++i) {
      const std::string call = "K" + std::to_string(i % 10) + std::string(1, 'A' + i / 260 % 26) +
                               std::string(1, 'A' + i / 10 % 26) + "A";
      us += call + ",NAME " + std::to_string(i) + ",,F,,,,,STREET " + std::to_string(version) +
            ",CITY,,POST\n";
      wp += call + ",TEXT " + std::to_string(version) + "\n";
    }
    write_file(dir.path + "/us" + std::to_string(version) + ".txt", us);
    write_file(dir.path + "/wp" + std::to_string(version) + ".txt", wp);
  }
  const auto build = [&](int version) {
    const std::string v = std::to_string(version);
    const RunResult books = run_book_tool(
        {"build", root, "--us", dir.path + "/us" + v + ".txt", "--allow-shrink"}, "/");
    if (books.status != 0) return books;
    return run_book_tool(
        {"wp", root, "--from", dir.path + "/wp" + v + ".txt"}, "/");
  };
  {
    const RunResult first = build(0);
    ASSERT_EQ(first.status, 0) << first.out << first.err;
  }

  std::atomic<bool> stop{false};
  std::atomic<int> switches{0};
  std::atomic<bool> two_renames{false};
  std::string writer_failure;
  std::thread writer([&] {
    for (int version = 1; !stop; version = 1 - version) {
      const RunResult built = build(version);
      if (built.status != 0) {
        writer_failure = built.out + built.err;
        return;
      }
      if ((built.out + built.err).find("switched by two renames") != std::string::npos) {
        two_renames = true;
      }
      ++switches;
    }
  });
  RealSystem system;
  int checks = 0, failed = 0, between = 0;
  std::vector<std::string> found;
  const auto started = std::chrono::steady_clock::now();
  const double limit = talven::testing::hang_limit(60);
  while ((switches < 60 || checks < 60) &&
         std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() <
             limit &&
         writer_failure.empty()) {
    const CheckResult result = check_files(system, files_below(root), {});
    ++checks;
    const bool set_missing =
        !result.ok() && std::all_of(result.messages.begin(), result.messages.end(),
                                    [](const std::string& message) {
                                      return message.find(": cannot be opened") !=
                                                 std::string::npos ||
                                             message.find(": to mend it") != std::string::npos;
                                    });
    if (set_missing) {
      ++between;
      continue;
    }
    if (!result.ok()) ++failed;
    if (!result.ok() && found.size() < 3) {
      std::string text;
      for (const std::string& message : result.messages) text += message + "\n";
      found.push_back(text);
    }
  }
  stop = true;
  writer.join();
  ASSERT_TRUE(writer_failure.empty()) << writer_failure;
  if (!two_renames) {
    EXPECT_EQ(between, 0);
  }
  EXPECT_GE(switches, 10) << "the writer hardly ran while the checks did";
  EXPECT_TRUE(found.empty()) << failed << " of " << checks << " checks, over " << switches
                             << " switches, found problems; the first:\n"
                             << found.front();
}

}  // namespace
}  // namespace talven::tools
