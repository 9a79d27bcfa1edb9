// talven-book check --config: the values a run reads, and every problem
// named by the path the program composes, on a good installation and on
// damaged ones.
#include "setup/config_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/ascii.h"
#include "book/build.h"
#include "book/wp_build.h"
#include "format/call_key.h"
#include "setup/init.h"
#include "setup/shell_word.h"
#include "setup/message_file.h"
#include "testing/installation.h"
#include "system/real_system.h"

namespace talven::tools {
namespace {

namespace fs = std::filesystem;
using talven::testing::RunResult;
using talven::testing::TempDir;
using talven::testing::read_file;
using talven::testing::run_book_tool;
using talven::testing::write_file;

// `path` as a DOS program would name it: a drive, backslashes, capitals.
std::string dos(const std::string& path) {
  return talven::testing::as_dos_path(ascii_upper(path));
}

// Replaces "{root}" and "{dos}" in `text` by the installation's root as a
// host path and as a DOS path, and "{sep}" by the separator the program
// puts after the WP home, as the system names it ('\\' on Windows).
std::string with_root(std::string text, const std::string& root) {
  for (const auto& [mark, value] :
       {std::pair<std::string, std::string>{"{root}", root},
        {"{dos}", dos(root)},
        {"{sep}", talven::testing::host_is_windows() ? "\\" : "/"}}) {
    for (size_t at; (at = text.find(mark)) != std::string::npos;) {
      text.replace(at, mark.size(), value);
    }
  }
  return text;
}

// An installation laid out by init, with a record in every book, a
// cross-reference from one book to another and a WP text.
struct Laid {
  TempDir dir;
  // As the tool names it (normal_path): the one the configuration holds.
  std::string root = talven::testing::normal_path(dir.path + "/calls");
  Laid() {
    RealSystem system;
    InitRequest request;
    request.root = root;
    request.own_call = "K3ABC";
    request.text_c = "Springfield";
    request.text_v = "Weekly data";
    const InitResult init = init_installation(system, request);
    EXPECT_TRUE(init.ok()) << ::testing::PrintToString(init.failures);
    BookLines books;
    books[book_index(BookKind::BOOK_US)].emplace(
        std::vector<RecordLine>{{"K3ABC,SMITH,,JOHN", ""}, {"W1AW,G3AAA", ""}});
    books[book_index(BookKind::BOOK_UK)].emplace(
        std::vector<RecordLine>{{"G3AAA,BROWN,,DAVID", ""}});
    EXPECT_TRUE(build_books(system, root, books, BuildOptions{}).ok());
    std::vector<WpLine> wp = {{"K3ABC", "QSL via bureau", ""}};
    EXPECT_TRUE(build_wp(system, root, wp, BuildOptions{}).ok());
  }
};

void set_line(const std::string& path, const std::string& from,
              const std::string& to) {
  std::string text = read_file(path);
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  write_file(path, text.replace(at, from.size(), to));
}

// The configuration and station file written with DOS paths in capitals.
void write_dos_paths(const std::string& root) {
  write_file(root + "/talven.CFG", dos(root + "/STATION.DAT") + "\n" +
                                       dos(root + "/") + "\n" +
                                       dos(root + "/MESSAGES.TXT") + "\n");
  set_line(root + "/STATION.DAT", "\n" + root + "\n", "\n" + dos(root) + "\n");
}

TEST(CheckConfig, SaysWhatARunReadsAndNamesEachProblemByItsComposedPath) {
  const std::string found =
      "{root}/talven.CFG: value 1, the station file: \"{root}/STATION.DAT\"\n"
      "{root}/talven.CFG: value 2, the book root: \"{root}/\"\n"
      "{root}/talven.CFG: value 3, the message file: \"{root}/MESSAGES.TXT\"\n"
      "{root}/STATION.DAT: line 0, the own call ($O): \"K3ABC\"\n"
      "{root}/STATION.DAT: line 3, the text of $c: \"Springfield\"\n"
      "{root}/STATION.DAT: line 4, the WP home: \"{root}\"\n"
      "{root}/STATION.DAT: line 10, the text of $V: \"Weekly data\"\n";
  struct Case {
    const char* name;
    std::function<void(const std::string& root)> damage;
    int status;
    std::vector<std::string> lines;  // each a whole line of the output
  } cases[] = {
      {"a good installation", [](const std::string&) {}, 0,
       {found + "{root}/talven.CFG: no problems found"}},
      {"the message file missing",
       [](const std::string& root) { fs::remove(root + "/MESSAGES.TXT"); }, 1,
       {"{root}/MESSAGES.TXT: cannot be opened (value 3 of {root}/talven.CFG), "
        "so every run ends on \"Cannot open {root}/MESSAGES.TXT\"; put a message "
        "file there (the default one is ",
        "{root}/talven.CFG: 1 problem found"}},
      {"the message file without its heading",
       [](const std::string& root) {
         set_line(root + "/MESSAGES.TXT", "; block 10: the heading\n", "");
         set_line(root + "/MESSAGES.TXT", "Callbook lookup at $O, $c$W$V\n", "");
       },
       1,
       {"{root}/MESSAGES.TXT: block 10 (the heading) is missing: the file has 9 "
        "blocks",
        "{root}/MESSAGES.TXT: to mend it, give it the blocks and lines the "
        "program prints",
        "{root}/talven.CFG: 1 problem found"}},
      {"a book missing",
       [](const std::string& root) { fs::remove(root + "/DXBOOKS/ITALY.CBK"); }, 1,
       {"{root}/DXBOOKS\\ITALY.CBK: cannot be opened; every lookup in the "
        "Italian book ends in a failure notice",
        "{root}/DXBOOKS\\ITALY.CBK: to mend it, build it from a record file with "
        "talven-book build ROOT --italy FILE, or make an empty one with "
        "talven-book init ROOT --call CALL"}},
      {"a WP home whose files are missing",
       [](const std::string& root) {
         fs::create_directories(root + "/elsewhere");
         set_line(root + "/STATION.DAT", "\n" + root + "\n", "\n" + root + "/elsewhere\n");
       },
       1,
       {"{root}/STATION.DAT: line 4, the WP home: \"{root}/elsewhere\"",
        "{root}/elsewhere\\wp\\WP_SYS.NDX: cannot be opened; every record found "
        "is followed by a failure notice",
        "{root}/elsewhere\\wp\\WP.SYS: cannot be opened; every WP text found ends "
        "in a failure notice",
        "{root}/talven.CFG: 2 problems found"}},
      {"the station file missing",
       [](const std::string& root) { fs::remove(root + "/STATION.DAT"); }, 1,
       {"{root}/STATION.DAT: cannot be opened (value 1 of {root}/talven.CFG), so "
        "every run ends before the heading",
        "{root}/talven.CFG: 1 problem found"}},
      {"what a killed write left beside a book and beside a set",
       [](const std::string& root) {
         write_file(root + "/DXBOOKS/.UK.CBK.tmp-99999-abcdef", std::string(1234, 'x'));
         write_file(root + "/.CALLBK.tmp-99998-ghijkl/CALLBKC.DAT.mnopqr", "y");
       },
       0,
       {"warning: {root}/DXBOOKS/.UK.CBK.tmp-99999-abcdef: left by a write that was "
        "stopped (1,234 bytes)",
        "warning: {root}/.CALLBK.tmp-99998-ghijkl: left by a write that was stopped (1 bytes)",
        "{root}/talven.CFG: no problems found"}},
      {"DOS paths in capitals", write_dos_paths, 0,
       {"{root}/talven.CFG: value 1, the station file: \"{dos}\\STATION.DAT\"",
        "{root}/talven.CFG: value 2, the book root: \"{dos}\\\"",
        "{dos}\\STATION.DAT: line 4, the WP home: \"{dos}\"",
        "{root}/talven.CFG: no problems found"}},
      {"DOS paths in capitals, a book and a WP file missing",
       [](const std::string& root) {
         write_dos_paths(root);
         fs::remove(root + "/DXBOOKS/UK.CBK");
         fs::remove(root + "/wp/WP.SYS");
       },
       1,
       {"{dos}\\DXBOOKS\\UK.CBK: cannot be opened; every lookup in the UK book",
        // The US record's cross-reference leads into the missing book.
        "{dos}\\CALLBK\\CALLBKC.DAT:2: cross-reference to \"G3AAA\", which the UK "
        "book does not hold",
        "{dos}\\wp\\WP.SYS: cannot be opened",
        "{root}/talven.CFG: 3 problems found"}},
      {"a WP home that is no directory",
       [](const std::string& root) {
         set_line(root + "/STATION.DAT", "\n" + root + "\n", "\n" + root + "/gone\n");
       },
       1,
       {"{root}/STATION.DAT: line 4, the WP home, \"{root}/gone\", leads into {root}/gone{sep}, "
        "which is no directory, so every record found is followed by a failure notice; "
        "correct line 4; was the installation moved? talven-book init {root} --repair",
        "{root}/talven.CFG: 1 problem found"}},
      {"the package's placeholder call",
       [](const std::string& root) { set_line(root + "/STATION.DAT", "K3ABC\n", "NOCALL\n"); },
       0,
       {"warning: {root}/STATION.DAT: the own call is NOCALL, which the package writes "
        "until it is told the station's call; dpkg-reconfigure talven asks for it, or "
        "talven-book init ROOT --repair --call CALL writes it",
        "{root}/talven.CFG: no problems found"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Laid laid;
    c.damage(laid.root);
    const RunResult run = run_book_tool({"check", "--config", laid.root + "/talven.CFG"});
    EXPECT_EQ(run.status, c.status) << run.out;
    for (const std::string& line : c.lines) {
      EXPECT_NE(("\n" + run.out).find("\n" + with_root(line, laid.root)),
                std::string::npos)
          << with_root(line, laid.root) << "\nin\n" << run.out;
    }
  }
}

// A configuration whose installation was moved away names each value that
// leads nowhere, with the repair, and no book as missing one by one.
TEST(CheckConfig, AMovedInstallationNamesTheValuesThatLeadNowhere) {
  Laid laid;
  const std::string moved = talven::testing::normal_path(laid.dir.path + "/moved here");
  fs::rename(laid.root, moved);
  const RunResult run = run_book_tool({"check", "--config", moved + "/talven.CFG"});
  EXPECT_EQ(run.status, 1);
  const std::string repair = "was the installation moved? talven-book init " +
                             shell_word(moved) +
                             " --repair rewrites the configuration and station files";
  for (const std::string& line :
       {laid.root + "/MESSAGES.TXT: cannot be opened (value 3 of " + moved +
            "/talven.CFG), so every run ends on \"Cannot open " + laid.root +
            "/MESSAGES.TXT\"; there is no directory " + laid.root + "/: correct value 3; " +
            repair,
        laid.root + "/STATION.DAT: cannot be opened (value 1 of " + moved +
            "/talven.CFG), so every run ends before the heading; there is no directory " +
            laid.root + "/: correct value 1; " + repair,
        moved + "/talven.CFG: value 2, the book root, \"" + laid.root + "/\", leads into " +
            laid.root + "/, which is no directory, so every lookup ends in a failure notice; "
            "correct value 2; " + repair,
        moved + "/talven.CFG: 3 problems found\n"}) {
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\nin\n" << run.out;
  }
  EXPECT_EQ(run.out.find("build it"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace talven::tools
