// Tests of talven-book: books built from records are found by the program,
// bad records are refused without touching the installation, and `check`
// names each kind of damage.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <set>

#include "book/book_format.h"
#include "book/build.h"
#include "book/check.h"
#include "book/wp_build.h"
#include "format/call_key.h"
#include "testing/installation.h"
#include "system/real_system.h"

namespace talven::tools {
namespace {

using enum BookKind;

namespace fs = std::filesystem;
using talven::testing::Installation;
using talven::testing::RunResult;
using talven::testing::run_book_tool;
using talven::testing::TempDir;
using talven::testing::read_file;
using talven::testing::snapshot_files;
using talven::testing::write_file;

std::string join_lines(const std::vector<std::string>& lines, const char* end = "\n") {
  std::string out;
  for (const std::string& line : lines) out += line + end;
  return out;
}

// Records of all four books in shuffled order, with cross-references inside
// a book and from one book into another, and calls that are in no book.
struct RecordSet {
  std::vector<std::string> books[kBookKindCount];
  // call as typed -> a text its lookup must print (a record's name field)
  std::vector<std::pair<std::string, std::string>> present;
  std::vector<std::string> absent;
};

RecordSet make_records() {
  RecordSet set;
  std::mt19937 random(7);
  auto letter = [&](const char* from) {
    std::string letters(from);
    return letters[random() % letters.size()];
  };
  std::set<std::string> keys;
  auto us_call = [&]() {
    std::string call(1, letter("AKNW"));
    if (random() % 2) call += letter("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    call += static_cast<char>('0' + random() % 10);
    int suffix = 1 + static_cast<int>(random() % 3);
    for (int i = 0; i < suffix; ++i) call += letter("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    return call;
  };
  int n = 0;
  std::vector<std::string> us_calls;
  while (us_calls.size() < 250) {
    std::string call = us_call();
    std::string key = *us_key_field(call, nullptr);
    if (!keys.insert(key).second) continue;
    us_calls.push_back(call);
    std::string name = "NAME" + std::to_string(++n);
    // Line lengths vary so that lines begin exactly on some block starts.
    std::string street(random() % 40, 'S');
    set.books[book_index(BOOK_US)].push_back(call + "," + name + ",,FIRST,,55123,95032,27031," +
                                 street + ",CITY,ST,01101,C" + std::to_string(n % 7));
    // Small letters as typed: the program brings the call into capitals.
    std::string typed = call;
    if (n % 3 == 0) typed[0] = static_cast<char>(typed[0] - 'A' + 'a');
    set.present.push_back({typed, name});
  }
  const char* prefixes[kBookKindCount] = {"", "G", "I", "VE"};
  for (size_t k = book_index(BOOK_UK); k <= book_index(BOOK_CANADA); ++k) {
    for (int i = 0; i < 30; ++i) {
      std::string call = std::string(prefixes[k]) + std::to_string(i % 10) +
                         static_cast<char>('A' + i / 10) + letter("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
      std::string name = "NAME" + std::to_string(++n);
      set.books[k].push_back(call + "," + name + ",,F,,,,,STREET,CITY,,POST");
      set.present.push_back({call, name});
    }
  }
  // Cross-references: US to US, UK to US, US to Canada, Italy to Italy.
  auto refer = [&](BookKind from, const std::string& call, const std::string& target,
                   const std::string& name) {
    set.books[book_index(from)].push_back(call + "," + target);
    set.present.push_back({call, name});
  };
  refer(BOOK_US, "W9ZZZ", us_calls[0], set.present[0].second);
  refer(BOOK_UK, "G9ZZZ", us_calls[1], set.present[1].second);
  refer(BOOK_US, "K9ZZZ", set.books[book_index(BOOK_CANADA)][0].substr(0, set.books[book_index(BOOK_CANADA)][0].find(',')),
        set.present[250 + 60].second);
  refer(BOOK_ITALY, "I9ZZZ", set.books[book_index(BOOK_ITALY)][3].substr(0, set.books[book_index(BOOK_ITALY)][3].find(',')),
        set.present[250 + 33].second);
  for (auto& book : set.books) std::shuffle(book.begin(), book.end(), random);
  while (set.absent.size() < 40) {
    std::string call = us_call();
    if (!keys.count(*us_key_field(call, nullptr))) set.absent.push_back(call);
  }
  set.absent.insert(set.absent.end(), {"G0NONE", "I0NONE", "VE0NONE", "AAAAAA"});
  return set;
}

// Builds the set into the installation with the tool; the Canadian record
// file has CR LF line ends.
void build_with_tool(const Installation& install, const RecordSet& set,
                     const std::string& block_size) {
  const char* names[kBookKindCount] = {"us.txt", "uk.txt", "italy.txt", "canada.txt"};
  const char* flags[kBookKindCount] = {"--us", "--uk", "--italy", "--canada"};
  std::vector<std::string> args = {"build", install.root};
  for (size_t k = 0; k < kBookKindCount; ++k) {
    std::string path = install.dir.path + "/records/" + names[k];
    write_file(path, join_lines(set.books[k], k == book_index(BOOK_CANADA) ? "\r\n" : "\n"));
    args.insert(args.end(), {flags[k], path});
  }
  if (!block_size.empty()) args.insert(args.end(), {"--block-size", block_size});
  RunResult built = run_book_tool(args);
  ASSERT_EQ(built.status, 0) << built.err;
  write_file(install.dir.path + "/records/wp.txt", "K1WP,TEXT ONE\n");
  RunResult wp = run_book_tool({"wp", install.root, "--from", install.dir.path + "/records/wp.txt"});
  ASSERT_EQ(wp.status, 0) << wp.err;
}

class RoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(RoundTrip, EveryRecordIsFoundAndNoAbsentCall) {
  Installation install;
  RecordSet set = make_records();
  build_with_tool(install, set, GetParam());
  RunResult checked = run_book_tool({"check", install.root});
  EXPECT_EQ(checked.status, 0) << checked.out;
  for (const auto& [call, name] : set.present) {
    RunResult run = install.lookup(call);
    EXPECT_EQ(run.status, 0) << call;
    EXPECT_NE(run.out.find(name + " "), std::string::npos)
        << "lookup of " << call << " printed:\n" << run.out;
  }
  for (const std::string& call : set.absent) {
    RunResult run = install.lookup(call);
    EXPECT_EQ(run.status, 0) << call;
    EXPECT_EQ(run.out.find("NAME"), std::string::npos)
        << "lookup of absent " << call << " printed:\n" << run.out;
  }
}

// Block size 64 puts a block start inside nearly every line and exactly on
// some; 0 lets the tool choose (4096 here, a few blocks).
INSTANTIATE_TEST_SUITE_P(BlockSizes, RoundTrip, ::testing::Values("64", "700", ""));

TEST(Build, DuplicatesAllowedKeepTheFirstGiven) {
  Installation install;
  std::string records = install.dir.path + "/us.txt";
  write_file(records, "K3ABC,FIRST\nW1AW,OTHER,X\nk3abc,SECOND,X\n");
  RunResult refused = run_book_tool({"build", install.root, "--us", records});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("us.txt:3: the key \"K 3ABC\" is already held by the "
                             "record at " + records + ":1"),
            std::string::npos)
      << refused.err;
  write_file(records, "K3ABC,FIRST,X\nW1AW,OTHER,X\nk3abc,SECOND,X\n");
  ASSERT_EQ(run_book_tool({"build", install.root, "--us", records, "--allow-duplicates"}).status, 0);
  EXPECT_EQ(read_file(install.path("CALLBK/CALLBKC.DAT")),
            "K 3ABC,FIRST,X\nK 3ABC,SECOND,X\nW 1AW ,OTHER,X\n");
  install.write("wp/WP_SYS.NDX", "");
  install.write("wp/WP.SYS", "");
  EXPECT_NE(install.lookup("K3ABC").out.find("FIRST"), std::string::npos);
}

// Each refused input names its file and line (or what was refused), exits
// with status 1 or 2, and leaves the installation exactly as it was.
TEST(Build, RefusalsLeaveTheInstallationUnchanged) {
  std::string long_line = "K3ABC," + std::string(249, 'X');  // 256 with the line feed
  std::string many_lines;
  for (int i = 0; i < 700; ++i) {
    many_lines += "K" + std::to_string(i % 10) + "A" + std::string(1, 'A' + i / 26 % 26) +
                  std::string(1, 'A' + i % 26) + "," + std::string(50, 'X') + "\n";
  }
  std::string bad_lines, bad_texts;
  for (int i = 0; i < 1500; ++i) {
    bad_lines += "4X" + std::to_string(i) + ",A\n";
    bad_texts += "K-" + std::to_string(i) + ",A\n";
  }
  struct Case {
    const char* name;
    std::string command;  // "build FLAG" or "wp"
    std::string records;
    std::vector<std::string> extra;
    int status;
    std::string message;
  } cases[] = {
      {"1,500 refused lines: 1,000 listed, the others counted", "--us", bad_lines, {}, 1,
       "us.txt:1000: call \"4X999\" does not have the US form (one or two letters, a digit, "
       "one to three letters)\nUS book: 500 more refusals not listed\n"},
      {"1,500 refused WP texts", "wp", bad_texts, {}, 1,
       "wp.txt:1000: call \"K-999\" holds a character other than a letter or digit, which the "
       "program never looks up\nWP texts: 500 more refusals not listed\n"},
      {"not a US call", "--us", "W1AW,A\n4X1AB,B\n", {}, 1,
       "us.txt:2: call \"4X1AB\" does not have the US form"},
      {"more than the key holds", "--us", "K3ABC/P,B\n", {}, 1,
       "us.txt:1: call \"K3ABC/P\" goes on after its suffix with \"/P\""},
      {"line of 256", "--us", long_line + "\n", {}, 1,
       "us.txt:1: a line of more than 254 characters"},
      {"NUL", "--uk", std::string("G3AAA,A\0B\n", 10), {}, 1, "uk.txt:1: a NUL byte"},
      {"carriage return in a field", "--italy", "I2ABC,A\rB\n", {}, 1,
       "italy.txt:1: a carriage return"},
      {"0x1A", "--canada", "VE3ABC,A\nVE3B,\x1a\n", {}, 1, "canada.txt:2: a 0x1A byte"},
      {"wrong book", "--uk", "G3AAA,A\nK3ABC,B\n", {}, 1,
       "uk.txt:2: call \"K3ABC\" does not begin with G"},
      {"duplicate key", "--canada", "VE3ABC,A,X\nve3abc,B,X\n", {}, 1,
       "canada.txt:2: the key \"VE3ABC\" is already held"},
      {"index too large", "--us", many_lines, {"--block-size", "1"}, 1,
       "block size 1 needs"},
      {"no ROOT", "usage", "", {}, 2, "no ROOT given"},
      {"unknown option", "--us", "K3ABC,A\n", {"--sort"}, 2, "unknown option --sort"},
      {"WP call too long", "wp", "K3ABCDE,TEXT\n", {}, 1,
       "wp.txt:1: call \"K3ABCDE\" has more than 6 characters"},
      {"WP call not a key", "wp", "K3ABC,ok\nK-3AB,TEXT\n", {}, 1,
       "wp.txt:2: call \"K-3AB\" holds a character other than"},
      {"WP text too long", "wp", "K3ABC," + std::string(163, 'T') + "\n", {}, 1,
       "wp.txt:1: text of 163 bytes"},
      {"WP twice", "wp", "K3ABC,A\nW1AW,B\nk3abc,C\n", {}, 1,
       "wp.txt:3: a second WP text for K3ABC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string root = dir.path + "/root";
    std::filesystem::create_directories(root);
    write_file(dir.path + "/good.txt", "K3ABC,GOOD\n");
    write_file(dir.path + "/goodwp.txt", "K3ABC,GOOD\n");
    ASSERT_EQ(run_book_tool({"build", root, "--us", dir.path + "/good.txt"}).status, 0);
    ASSERT_EQ(run_book_tool({"wp", root, "--from", dir.path + "/goodwp.txt"}).status, 0);
    auto before = snapshot_files(root);
    std::vector<std::string> args;
    if (c.command == "wp") {
      write_file(dir.path + "/wp.txt", c.records);
      args = {"wp", root, "--from", dir.path + "/wp.txt"};
    } else if (c.command == "usage") {
      args = {"build"};
    } else {
      const char* file = c.command == "--us"      ? "/us.txt"
                         : c.command == "--uk"    ? "/uk.txt"
                         : c.command == "--italy" ? "/italy.txt"
                                                  : "/canada.txt";
      write_file(dir.path + file, c.records);
      args = {"build", root, c.command, dir.path + file};
    }
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    RunResult run = run_book_tool(args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(snapshot_files(root), before);
  }
}

// What a build ends in, told apart as the command line and update need
// it: a refusal of the input (with the override that lets it through,
// where there is one) or a failure of the write, and then nothing written;
// or what was switched in.
TEST(Build, EndsInTypedRefusalsOrFailures) {
  RealSystem system;
  std::string twenty, many;
  for (int i = 0; i < 20; ++i) twenty += "K" + std::to_string(i % 10) + "A" + std::string(1, 'A' + i) + ",X\n";
  for (int i = 0; i < 700; ++i) {
    many += "K" + std::to_string(i % 10) + "A" + std::string(1, 'A' + i / 26 % 26) +
            std::string(1, 'A' + i % 26) + "," + std::string(50, 'X') + "\n";
  }
  const auto none = std::nullopt;
  const auto no = Override::kNone;
  struct Case {
    const char* name;
    std::string records;          // the new US book's lines
    std::function<void(const std::string& root, BuildOptions&)> before;
    std::optional<Refusal::Kind> refused;
    Override override;
    bool failed;
    const char* failure = "";  // in the first failure
  };
  const Case cases[] = {
      {"a call without the US form", "4X1AB,A\n", nullptr, Refusal::Kind::kRecord, no, false},
      {"two records for one key", "K3ABC,A\nk3abc,B\n", nullptr, Refusal::Kind::kDuplicate,
       Override::kAllowDuplicates, false},
      {"two records for one key, allowed", "K3ABC,A\nk3abc,B\n",
       [](const std::string&, BuildOptions& o) { o.allow_duplicates = true; }, none, no, false},
      {"fewer than 90 % of the records", "K3ABC,A\n",
       [&](const std::string& root, BuildOptions&) {
         write_file(root + "/CALLBK/CALLBKC.DAT", twenty);
       },
       Refusal::Kind::kShrink, Override::kAllowShrink, false},
      {"fewer, allowed", "K3ABC,A\n",
       [&](const std::string& root, BuildOptions& o) {
         write_file(root + "/CALLBK/CALLBKC.DAT", twenty);
         o.allow_shrink = true;
       },
       none, no, false},
      {"an index too large", many,
       [](const std::string&, BuildOptions& o) { o.block_size = 1; }, Refusal::Kind::kSize, no,
       false},
      // A book whose records cannot be counted would lose its floor.
      {"the book in place cannot be read", "K3ABC,A\n",
       [](const std::string& root, BuildOptions&) {
         fs::create_directories(root + "/CALLBK/CALLBKC.DAT");
       },
       none, no, true, "the book it replaces cannot be read to count its records"},
      {"a disk error while writing", "K3ABC,A\n",
       [](const std::string&, BuildOptions& o) { o.faults.fail_at = 2; }, none, no, true,
       "TALVEN_BOOK_FAIL_AT"},
      {"written", twenty, nullptr, none, no, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    BuildOptions options;
    if (c.before) c.before(dir.path, options);
    const auto before = snapshot_files(dir.path);
    BookLines books;
    books[book_index(BOOK_US)].emplace();
    for (size_t at = 0, end; (end = c.records.find('\n', at)) != std::string::npos; at = end + 1) {
      books[book_index(BOOK_US)]->push_back({c.records.substr(at, end - at), ""});
    }
    const Outcome outcome = build_books(system, dir.path, books, options);
    EXPECT_EQ(outcome.refused(), c.refused.has_value());
    if (c.refused) {
      ASSERT_FALSE(outcome.refusals.empty());
      EXPECT_EQ(outcome.refusals[0].kind, *c.refused) << outcome.refusals[0].message;
      EXPECT_EQ(outcome.refusals[0].override, c.override);
    }
    EXPECT_EQ(outcome.failed(), c.failed);
    if (c.failed) {
      ASSERT_FALSE(outcome.failures.empty());
      EXPECT_NE(outcome.failures[0].find(c.failure), std::string::npos) << outcome.failures[0];
    }
    EXPECT_TRUE(outcome.counts.empty());
    if (outcome.ok()) {
      EXPECT_EQ(outcome.written, (std::vector<std::string>{dir.path + "/CALLBK/CALLBKC.DAT",
                                                           dir.path + "/CALLBK/CALLBKC.IDX"}));
    } else {
      EXPECT_TRUE(outcome.written.empty());
      EXPECT_EQ(snapshot_files(dir.path), before);
    }
  }
}

// A record file saved with a UTF-8 byte order mark: the mark is not part
// of the first record, for the books and for the WP texts alike.
TEST(Build, AByteOrderMarkIsNotPartOfTheFirstRecord) {
  Installation install;
  const std::string bom = "\xEF\xBB\xBF";
  write_file(install.path("us.txt"), bom + "K3ABC,SMITH,,JOHN\r\nW1AW,LEAGUE,,\r\n");
  write_file(install.path("uk.txt"), bom + "G3ABC,BROWN,,DAVID\n");
  write_file(install.path("wp.txt"), bom + "K3ABC,QSL VIA BUREAU\n");
  const RunResult built = run_book_tool({"build", install.root, "--us", install.path("us.txt"),
                                         "--uk", install.path("uk.txt")});
  ASSERT_EQ(built.status, 0) << built.err;
  EXPECT_EQ(read_file(install.path("CALLBK/CALLBKC.DAT")), "K 3ABC,SMITH,,JOHN\nW 1AW ,LEAGUE,,\n");
  EXPECT_EQ(read_file(install.path("DXBOOKS/UK.CBK")), "G3ABC,BROWN,,DAVID\n");
  const RunResult wp = run_book_tool({"wp", install.root, "--from", install.path("wp.txt")});
  ASSERT_EQ(wp.status, 0) << wp.err;
  EXPECT_EQ(read_file(install.path("wp/WP_SYS.NDX")).substr(0, 6), std::string("K3ABC\0", 6));
}

// The keys a build sorts by order lines as the search compares them: for
// random calls of each book (US calls in the key form, DX calls of one to
// six characters, some shorter than others with the same start), the
// order of their keys' bytes is compare_call's.
TEST(Build, SortKeysOrderLinesAsTheSearchDoes) {
  std::mt19937 random(7);
  const std::string letters = "ABKNWZ09", digits = "0123456789";
  for (BookKind kind : kBookKinds) {
    SCOPED_TRACE(static_cast<int>(kind));
    std::vector<std::string> lines;
    for (int i = 0; i < 400; ++i) {
      std::string call;
      if (kind == BOOK_US) {
        call = std::string(1, "KNWA"[random() % 4]) + (random() % 2 ? std::string(1, "ABK"[random() % 3]) : " ") +
               digits[random() % 10];
        for (int j = 0; j < 3; ++j) call += random() % 4 ? letters[random() % 3] : ' ';
      } else {
        call = std::string(1, "GIV"[static_cast<int>(kind) - 1]);
        for (size_t n = random() % 6; n > 0; --n) call += letters[random() % letters.size()];
      }
      lines.push_back(call + ",REST");
    }
    for (const std::string& a : lines) {
      for (size_t j = 0; j < 40; ++j) {
        const std::string& b = lines[random() % lines.size()];
        const int by_keys = compare_keys(book_sort_key(kind, a), book_sort_key(kind, b));
        const int by_search = compare_call(kind, call_key_of(kind, a), b.c_str());
        EXPECT_EQ((by_keys > 0) - (by_keys < 0), (by_search > 0) - (by_search < 0))
            << a << " against " << b;
      }
    }
  }
}

TEST(Build, ChoosesTheSmallestBlockSizeThatFits) {
  EXPECT_EQ(choose_block_size(0), 4096);
  EXPECT_EQ(choose_block_size(4096LL * 32767), 4096);  // entry 32767 not needed
  EXPECT_EQ(choose_block_size(4096LL * 32767 + 1), 8192);
  EXPECT_EQ(choose_block_size(INT32_MAX), 65536 * 2);
}

}  // namespace
}  // namespace talven::tools
