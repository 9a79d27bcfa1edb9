// Tests of talven-book import-ised: a small list in the published layout,
// given as the zip, the text file or a directory, becomes a Canada book in
// which the program finds people and clubs with their UTF-8 text intact;
// refused rows are counted and named by line; a source without a usable
// list writes nothing.
#include "fixtures/build_machine.h"
#include "ised/import_ised.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/fifo_writer.h"
#include "io/zip_archive.h"
#include "testing/installation.h"
#include "system/real_system.h"

namespace talven::tools {
namespace {

using talven::testing::Installation;
using talven::tools::build_machine::make_zip;
using talven::testing::RunResult;
using talven::testing::read_file;
using talven::testing::run_book_tool;
using talven::testing::snapshot_files;
using talven::testing::TempDir;
using talven::testing::write_file;

const char* kHeader =
    "callsign;first_name;surname;address_line;city;prov_cd;postal_code;qual_a;qual_b;"
    "qual_c;qual_d;qual_e;club_name;club_name_2;club_address;club_city;club_prov_cd;"
    "club_postal_code";

// The list: a person with accents, padded names and a comma in the street
// (line 2); a nickname in quotes, Advanced and Morse (3); a club with a
// second name line whose trustee lives elsewhere (4); a row without
// address or province (5); then a row cut short (6), a call that is not
// Canadian (7), a blank line, and line 2's call again (9): seven rows.  CR LF ends.
std::string list_text() {
  const std::vector<std::string> rows = {
      kHeader,
      "VE2ABC; Émilie ;  Côté-Lévesque ;12, rue Saint-Jérôme;Trois-Rivières;QC;G9A 1B2;A;B;;;;"
      ";;;;;",
      "va3xyz;Robert \"Bob\";O'Neil;77 King St W;Toronto;ON;M5H 1A1;;;C;D;E;;;;;;",
      "VE1AA;Jean;Trustee;1 Trustee Rd;Halifax;NS;B3H 1A1;;;;D;E;Club radioamateur \"Les Îles\";"
      "de la Madeleine;C.P. 55;Cap-aux-Meules;QC;G4T 1A1",
      "VO1NO;Zoë;Ng;;;;A1A 1A1;;;;;E;;;;;;",
      "VE3BAD;Only;Three",
      "W1AW;Hiram;Maxim;225 Main St;Newington;CT;06111;A;;;;;;;;;;",
      "",
      "VE2ABC;Other;Person;1 Other St;Laval;QC;H7A 1A1;A;;;;;;;;;;",
  };
  std::string text;
  for (const std::string& row : rows) text += row + "\r\n";
  return text;
}

// The book the list makes, in the book's order.
const char* kBook =
    "VA3XYZ,O'Neil,,Robert \"Bob\",,,,,77 King St W,Toronto,ON,M5H 1A1,ADV+,,\n"
    "VE1AA,Club radioamateur \"Les Îles\" de la Madeleine,,,,,,,C.P. 55,Cap-aux-Meules,QC,"
    "G4T 1A1,ADV,,\n"
    "VE2ABC,Côté-Lévesque,,Émilie,,,,,12 rue Saint-Jérôme,Trois-Rivières,QC,G9A 1B2,BASIC+,,\n"
    "VO1NO,Ng,,Zoë,,,,,,,,A1A 1A1,HONS,,\n";

// An installation with empty US, UK and Italian books and WP files, so
// that check looks at the Canada book alone.
void lay_out_empty_books(const Installation& install) {
  ASSERT_EQ(run_book_tool({"build", install.root, "--us", "/dev/null", "--uk", "/dev/null",
                           "--italy", "/dev/null"}).status, 0);
  ASSERT_EQ(run_book_tool({"wp", install.root, "--from", "/dev/null"}).status, 0);
}

// The zip as published: the list and two short readme files, the list's
// name in another case.
std::string published_zip(const std::string& dir) {
  write_file(dir + "/zip/Amateur_Delim.TXT", list_text());
  write_file(dir + "/zip/readme_amat_delim.txt", "Field names\r\n");
  write_file(dir + "/zip/lisezmoi_amat_delim.txt", "Noms des champs\r\n");
  make_zip(dir + "/zip", dir + "/amateur_delim.zip",
           {"readme_amat_delim.txt", "Amateur_Delim.TXT", "lisezmoi_amat_delim.txt"});
  return dir + "/amateur_delim.zip";
}

TEST(ImportIsed, ListBecomesTheCanadaBookFromEverySource) {
  TempDir sources;
  write_file(sources.path + "/amateur_delim.txt", list_text());
  write_file(sources.path + "/dir/AMATEUR_DELIM.TXT", list_text());
  struct Source {
    const char* name;
    std::string path;
    std::string file;  // the list's name in the messages
  };
  std::vector<Source> cases = {
      {"text file", sources.path + "/amateur_delim.txt", sources.path + "/amateur_delim.txt"},
      // The directory as given, then the name as the system joins it.
      {"directory", sources.path + "/dir",
       sources.path + "/dir" + talven::testing::kDirSeparator + "AMATEUR_DELIM.TXT"},
  };
  if (zip_support()) {
    cases.push_back({"zip", published_zip(sources.path), "amateur_delim.zip:Amateur_Delim.TXT"});
  } else {
    std::fprintf(stderr, "zip case skipped: %s\n", zip_support_hint());
  }
  // A pipe, written once by another process: every byte of it is the list's.
  const std::string fifo = sources.path + "/list.fifo";
  test_site::FifoWriter pipe(fifo, list_text());
  if (pipe.made()) cases.push_back({"pipe", fifo, fifo});

  for (const Source& source : cases) {
    SCOPED_TRACE(source.name);
    Installation install;
    lay_out_empty_books(install);
    if (source.path == fifo) pipe.start();
    const RunResult imported =
        run_book_tool({"import-ised", source.path, install.root, "--text-encoding", "utf-8"}, "/",
                      {}, talven::testing::hang_limit(20));
    // Should the import not have opened the pipe, its writer is let go.
    if (source.path == fifo) pipe.finish(imported.timed_out);
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(read_file(install.path("DXBOOKS/CANADA.CBK")), kBook);
    for (const std::string& expected : std::vector<std::string>{
             "rows read                                                       7",
             "refused: not as many fields as the header line                  1",
             "refused: the call is not a Canadian call                        1",
             "refused: the call is given by an earlier row                    1",
             "records written                                                 4",
             "  of them clubs                                                 1",
             "refused: " + source.file + ":6: 3 fields, the header has 18",
             "refused: " + source.file + ":7: call \"W1AW\" is not a Canadian call",
             "refused: " + source.file + ":9: call VE2ABC already given at line 2",
         }) {
      EXPECT_NE(imported.err.find(expected), std::string::npos)
          << "missing \"" << expected << "\" in:\n" << imported.err;
    }
    const RunResult check = run_book_tool({"check", install.root, "--text-encoding", "utf-8"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;

    // As the program shows them: the person, the club under its own name
    // and address, a call typed in small letters, a row without address.
    const struct {
      const char* call;
      const char* shown;
    } lookups[] = {
        {"VE2ABC", "\nVE2ABC   BASIC+\nÉmilie Côté-Lévesque \n12 rue Saint-Jérôme\n"
                   "Trois-Rivières, QC G9A 1B2\n"},
        {"ve1aa", "\nVE1AA   ADV\n Club radioamateur \"Les Îles\" de la Madeleine \nC.P. 55\n"
                  "Cap-aux-Meules, QC G4T 1A1\n"},
        {"VA3XYZ", "\nVA3XYZ   ADV+\nRobert \"Bob\" O'Neil \n77 King St W\nToronto, ON M5H 1A1\n"},
        {"VO1NO", "\nVO1NO   HONS\nZoë Ng \n\nA1A 1A1\n"},
    };
    for (const auto& lookup : lookups) {
      const RunResult run = install.lookup(lookup.call);
      EXPECT_EQ(run.status, 0) << lookup.call;
      EXPECT_NE(run.out.find(lookup.shown), std::string::npos)
          << lookup.call << " printed:\n" << run.out;
    }
    for (const char* refused : {"VE3BAD", "W1AW"}) {
      const RunResult run = install.lookup(refused);
      EXPECT_EQ(run.status, 0);
      EXPECT_NE(run.out.find("B5"), std::string::npos) << refused << ":\n" << run.out;
    }
  }
}

// The book in each encoding a host program may read: é, ß, Ł, Ø, a
// character no code page has and an emoji, each written as that encoding
// writes it, counted where it lacks them, and printed by the program byte
// for byte.
TEST(ImportIsed, EachEncodingWritesTheBytesTheProgramPrints) {
  TempDir sources;
  const std::string list = sources.path + "/amateur_delim.txt";
  write_file(list, std::string(kHeader) +
                       "\r\nVE2ENC;Zoé;éßŁØ中\xF0\x9F\x98\x80;1 Rue Ste-Thérèse;Montréal;QC;"
                       "H2X 1Y4;A;;;;;;;;;;\r\n");
  const struct {
    const char* encoding;
    std::string first, surname, street, city;
    int64_t as_ascii, as_question;
  } cases[] = {
      {"utf-8", "Zoé", "éßŁØ中\xF0\x9F\x98\x80", "1 Rue Ste-Thérèse", "Montréal", -1, -1},
      {"windows-1252", "Zo\xE9", "\xE9\xDFL\xD8??", "1 Rue Ste-Th\xE9r\xE8" "se", "Montr\xE9" "al", 1, 2},
      {"cp437", "Zo\x82", "\x82\xE1LO??", "1 Rue Ste-Th\x82r\x8A" "se", "Montr\x82" "al", 2, 2},
      {"cp850", "Zo\x82", "\x82\xE1L\x9D??", "1 Rue Ste-Th\x82r\x8A" "se", "Montr\x82" "al", 1, 2},
      {"ascii", "Zoe", "essLO??", "1 Rue Ste-Therese", "Montreal", 8, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    Installation install;
    lay_out_empty_books(install);
    const RunResult imported =
        run_book_tool({"import-ised", list, install.root, "--text-encoding", c.encoding});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(read_file(install.path("DXBOOKS/CANADA.CBK")),
              "VE2ENC," + c.surname + ",," + c.first + ",,,,," + c.street + "," + c.city +
                  ",QC,H2X 1Y4,BASIC,,\n");
    if (c.as_ascii < 0) {
      EXPECT_EQ(imported.err.find("lacks"), std::string::npos) << imported.err;
    } else {
      EXPECT_NE(imported.err.find(std::string("book text in ") + c.encoding), std::string::npos)
          << imported.err;
      for (const auto& [label, count] :
           {std::pair{"characters the book's encoding lacks, as ASCII", c.as_ascii},
            std::pair{"characters the book's encoding lacks, as ?", c.as_question}}) {
        char row[80];
        std::snprintf(row, sizeof row, "  %-52s %12lld", label, static_cast<long long>(count));
        EXPECT_NE(imported.err.find(row), std::string::npos) << row << "\n" << imported.err;
      }
    }
    const RunResult run = install.lookup("VE2ENC");
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("\n" + c.first + " " + c.surname + " \n" + c.street + "\n" + c.city +
                           ", QC H2X 1Y4\n"),
              std::string::npos)
        << run.out;
  }
  TempDir root;
  const RunResult unknown =
      run_book_tool({"import-ised", list, root.path, "--text-encoding", "latin1"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("--text-encoding takes utf-8, windows-1252, cp437, cp850 or ascii, "
                             "not \"latin1\""),
            std::string::npos)
      << unknown.err;
}

// A list saved in Latin-1 is read as Windows-1252, once for the whole
// list: the book holds Sauvé and Mylène in UTF-8 (not "Sauv" and a raw
// 0xE8), the rows read so are counted and the first line that is not
// UTF-8 named, and check finds the book whole.  A row of UTF-8 before that
// line is read as Windows-1252 too, as the whole list is; from a pipe, read
// once, as from the file.
TEST(ImportIsed, AListThatIsNotUtf8IsReadAsWindows1252) {
  TempDir sources;
  const std::string text = std::string(kHeader) +
                           "\r\nVE2UTF;Léa;Côté;;;QC;;A;;;;;;;;;;"
                           "\r\nVE2SVE;Marc;Sauv\xE9;;;QC;;A;;;;;;;;;;"
                           "\r\nVE2MYL;Myl\xE8ne;Roy;;Qu\xE9" "bec;QC;;A;;;;;;;;;;"
                           "\r\nVE2ASC;Paul;Smith;;;QC;;A;;;;;;;;;;\r\n";
  const std::string file = sources.path + "/amateur_delim.txt";
  write_file(file, text);
  const std::string fifo = sources.path + "/list.fifo";
  test_site::FifoWriter pipe(fifo, text);
  std::vector<std::string> paths = {file};
  if (pipe.made()) paths.push_back(fifo);
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    Installation install;
    lay_out_empty_books(install);
    if (path == fifo) pipe.start();
    const RunResult imported =
        run_book_tool({"import-ised", path, install.root, "--text-encoding", "utf-8"}, "/", {},
                      talven::testing::hang_limit(20));
    if (path == fifo) pipe.finish(imported.timed_out);
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(read_file(install.path("DXBOOKS/CANADA.CBK")),
              "VE2ASC,Smith,,Paul,,,,,,,QC,,BASIC,,\n"
              "VE2MYL,Roy,,Mylène,,,,,,Québec,QC,,BASIC,,\n"
              "VE2SVE,Sauvé,,Marc,,,,,,,QC,,BASIC,,\n"
              "VE2UTF,CÃ´tÃ©,,LÃ©a,,,,,,,QC,,BASIC,,\n");
    for (const std::string& expected : {
             std::string("  of them read as Windows-1252 (the list is not UTF-8)            3"),
             path + ":3 is not UTF-8, so the whole list was read as Windows-1252",
         }) {
      EXPECT_NE(imported.err.find(expected), std::string::npos)
          << "missing \"" << expected << "\" in:\n" << imported.err;
    }
    const RunResult check = run_book_tool({"check", install.root, "--text-encoding", "utf-8"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
  }
}

TEST(ImportIsed, NoUsableListWritesNothing) {
  TempDir sources;
  std::string no_column = list_text();
  no_column.replace(no_column.find("prov_cd"), 7, "province");
  write_file(sources.path + "/no_column.txt", no_column);
  write_file(sources.path + "/empty.txt", "");
  write_file(sources.path + "/dir/other.txt", list_text());
  struct Case {
    const char* name;
    std::vector<std::string> args;  // ROOT follows
    int status;
    const char* message;
  };
  std::vector<Case> cases = {
      {"header without prov_cd", {sources.path + "/no_column.txt"}, 1,
       "no_column.txt:1: no column prov_cd"},
      {"empty file", {sources.path + "/empty.txt"}, 1, "empty.txt: empty, no header line"},
      {"missing file", {sources.path + "/absent.txt"}, 1, "absent.txt"},
      {"directory without the list", {sources.path + "/dir"}, 1, "no amateur_delim.txt"},
      {"one argument only", {}, 2, "needs SOURCE and ROOT"},
      {"unknown option", {sources.path + "/empty.txt", "--block-size"}, 2, "unknown option"},
  };
  if (zip_support()) {
    write_file(sources.path + "/zip/readme.txt", "Field names\r\n");
    make_zip(sources.path + "/zip", sources.path + "/other.zip", {"readme.txt"});
    cases.push_back({"zip without the list", {sources.path + "/other.zip"}, 1,
                     "no amateur_delim.txt in the zip"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir root;
    std::vector<std::string> args = {"import-ised"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(root.path);
    const RunResult run = run_book_tool(args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_TRUE(snapshot_files(root.path).empty());
  }
}

// A good Canada book is never replaced by a bad list: an empty or damaged
// list is refused and the book stays byte for byte; a list that really
// holds fewer certificates goes in with --allow-shrink.
TEST(ImportIsed, ABadListLeavesTheBookAsItWas) {
  TempDir sources;
  const std::string good = sources.path + "/good.txt";
  ASSERT_EQ(run_book_tool({"import-ised", "--write-synthetic-list", good, "500"}).status, 0);
  Installation install;
  ASSERT_EQ(run_book_tool({"import-ised", good, install.root}).status, 0);
  const std::string book = install.path("DXBOOKS/CANADA.CBK");
  const std::string before = read_file(book);
  std::vector<std::string> rows;
  const std::string text = read_file(good);
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    rows.push_back(text.substr(at, end + 1 - at));
    at = end + 1;
  }
  auto list = [&](size_t count, bool cut_every_tenth) {
    std::string out = rows[0];
    for (size_t i = 1; i <= count && i < rows.size(); ++i) {
      out += cut_every_tenth && i % 10 == 0 ? rows[i].substr(0, 12) + "\r\n" : rows[i];
    }
    return out;
  };
  struct Case {
    const char* name;
    std::string list;
    const char* message;
  } cases[] = {
      {"the header alone", list(0, false), "no well-formed line"},
      {"a tenth of the rows cut short", list(rows.size(), true), "are malformed, more than 1 %"},
      {"six tenths of the rows", list(rows.size() * 6 / 10, false), "fewer than 90 %"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(sources.path + "/bad.txt", c.list);
    const RunResult run = run_book_tool({"import-ised", sources.path + "/bad.txt", install.root});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("the book was left as it is"), std::string::npos) << run.err;
    EXPECT_EQ(read_file(book), before);
  }
  EXPECT_EQ(run_book_tool({"import-ised", sources.path + "/bad.txt", install.root,
                           "--allow-shrink"}).status, 0);
  EXPECT_NE(read_file(book), before);
}

// The outcome of the import as the command line and update get it: the
// counts and refused rows once the list is read, a refusal with the
// override that lets it through, and what was written.
TEST(ImportIsed, TheOutcomeTellsWhatWasReadRefusedAndWritten) {
  TempDir dir;
  const std::string root = dir.path + "/root";
  std::filesystem::create_directories(root);
  write_file(dir.path + "/list.txt", list_text());
  write_file(dir.path + "/one.txt", kHeader + std::string("\r\nVE9ONE;A;B;;;;;A;;;;;;;;;;\r\n"));
  RealSystem system;
  auto count = [](const Outcome& outcome, const std::string& label) {
    for (const CountRow& row : outcome.counts) {
      if (label == row.label) return row.count;
    }
    return int64_t{-1};
  };

  const Outcome read = import_ised(system, {dir.path + "/list.txt", root, {}});
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(count(read, "rows read"), 7);
  EXPECT_EQ(count(read, "records written"), 4);
  EXPECT_EQ(read.skipped.count, 3);
  EXPECT_EQ(std::string(read.skipped_what), "refused");
  EXPECT_EQ(read.written, std::vector<std::string>{root + "/DXBOOKS/CANADA.CBK"});
  EXPECT_EQ(read_file(root + "/DXBOOKS/CANADA.CBK"), kBook);

  const Outcome shrunk = import_ised(system, {dir.path + "/one.txt", root, {}});
  ASSERT_EQ(shrunk.refusals.size(), 1u);
  EXPECT_EQ(shrunk.refusals[0].kind, Refusal::Kind::kShrink);
  EXPECT_EQ(shrunk.refusals[0].override, Override::kAllowShrink);
  EXPECT_EQ(count(shrunk, "records written"), 1);
  EXPECT_TRUE(shrunk.written.empty());
  EXPECT_EQ(read_file(root + "/DXBOOKS/CANADA.CBK"), kBook);
  BuildOptions allow;
  allow.allow_shrink = true;
  EXPECT_TRUE(import_ised(system, {dir.path + "/one.txt", root, allow}).ok());
  EXPECT_EQ(read_file(root + "/DXBOOKS/CANADA.CBK").rfind("VE9ONE,", 0), 0u);

  const Outcome missing = import_ised(system, {dir.path + "/none.zip", root, {}});
  ASSERT_EQ(missing.refusals.size(), 1u);
  EXPECT_EQ(missing.refusals[0].kind, Refusal::Kind::kSource);
  EXPECT_TRUE(missing.counts.empty());
}

}  // namespace
}  // namespace talven::tools
