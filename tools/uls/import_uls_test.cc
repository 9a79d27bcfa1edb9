// Tests of talven-book import-uls: a small dump in the public layout is
// turned into a US book that the program finds records and
// cross-references in, with every skipped line counted; a missing file
// writes nothing; a synthetic dump imports into a book that passes check.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "book/check.h"
#include "io/zip_archive.h"
#include "uls/import_uls.h"
#include "uls/uls_fields.h"
#include "format/record.h"
#include "testing/books.h"
#include "testing/installation.h"

namespace talven::tools {
namespace {

using talven::testing::Installation;
using talven::testing::make_zip;
using talven::testing::RunResult;
using talven::testing::run_book_tool;
using talven::testing::TempDir;
using talven::testing::read_file;
using talven::testing::snapshot_files;
using talven::testing::write_file;

std::string crlf(const std::string& lines) {
  std::string out;
  for (char c : lines) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The dump.  System identifiers: 101 a person whose old call K3XYZ nobody
// holds now; 102 a club; 90/103 an old inactive and a new active holder of
// N2OLD; 104/105/112 three active licences for KB1ZZ, the latest grant
// (105) neither first nor last in the file nor the highest identifier; 106
// a licence whose previous call KB1ZZ is held again; 110 a one-letter
// suffix; 111 a club with values too long for one line; 108 a call without
// the US form; 109 active without an EN line; 107 and "abc" malformed.
// Every line has the dump's trailing fields, some more.
const char* kHd =
    "HD|101|0001||K3ABC|A|HA|01/15/2020|01/15/2045|||||EXTRA|FIELDS\n"
    "HD|102|0002||W1AW|A|HA|03/01/2024|03/01/2044||\n"
    "HD|90|0003||N2OLD|E|HA|05/05/1990|05/05/2000|05/05/2000|\n"
    "HD|103|0004||N2OLD|A|HA|06/06/2021|06/06/2041||\n"
    "HD|104|0006||KB1ZZ|A|HA|01/01/2010|01/01/2050||\n"
    "HD|105|0005||KB1ZZ|A|HA|02/02/2022|02/02/2042||\n"
    "HD|106|0007||AA4NEW|A|HA|07/04/2023|07/04/2043||\n"
    "HD|110|0008||w5a|A|HA|12/31/2024|12/31/2044||\n"
    "HD|108|0009||4X1AB|A|HA|01/01/2020|01/01/2040||\n"
    "HD|109|0010||K9NOE|A|HA|01/01/2020|01/01/2040||\n"
    "HD|107|0011||K7BAD|A|HA|13/45/2020|01/01/2040||\n"
    "HD|abc|0012||K7BAD|A|HA|01/01/2020|01/01/2040||\n"
    "HD|111|0013||N0LNG|A|HA|01/01/2020|01/01/2040||\n"
    "HD|112|0014||KB1ZZ|A|HA|05/05/2015|05/05/2045||\n"
    "\n";
const char* kAm =
    "AM|101|0001||K3ABC|E|D|3||||||||K3XYZ|G||MORE\n"
    "AM|102|0002||W1AW|A|D|1||||||||||\n"
    "AM|90|0003||N2OLD|N|D|2||||||||||\n"
    "AM|103|0004||N2OLD|T|D|2||||||||||\n"
    "AM|104|0006||KB1ZZ|G|D|1||||||||||\n"
    "AM|105|0005||KB1ZZ|P|D|1||||||||||\n"
    "AM|106|0007||AA4NEW|E|D|4||||||||KB1ZZ|A|\n"
    "AM|110|0008||W5A|G|D|5||||||||||\n"
    "AM|109|0010||K9NOE|G|D|9||||||||||\n"
    "AM|106|cut short\n"
    "AM|112|0014||KB1ZZ|E|D|1||||||||||\n";
const std::string kEn =
    "EN|101|0001||K3ABC|L|L01|PUBLIC, JOHN Q|JOHN|Q|PUBLIC|JR||||123 MAIN ST, APT 4|SPRINGFIELD|"
    "VA|221501234||||0001|I||||||\n"
    "EN|102|0002||W1AW|CL|L02|HILLTOP RADIO CLUB||||||||225 OAK AVE|NEWTOWN|CT|06111||||0002|B|||"
    "|||X|Y|Z\n"
    "EN|90|0003||N2OLD|L|L03|OLDER, ANN|ANN||OLDER|||||1 OLD RD|OLDTOWN|NJ|07001||||0003|I||||||\n"
    "EN|103|0004||N2OLD|L|L04|NEWER, BEN|BEN||NEWER|||||2 NEW RD|NEWARK|NJ|07102||||0004|I||||||\n"
    "EN|104|0006||KB1ZZ|L|L06|EARLY, CAL|CAL||EARLY|||||3 ELM ST|BOSTON|MA|02101||||0006|I||||||\n"
    "EN|105|0005||KB1ZZ|L|L05|LATER, DEE|DEE||LATER|||||4 ELM ST|BOSTON|MA|02101||||0005|I||||||\n"
    "EN|106|0007||AA4NEW|L|L07|FRESH, EVE|EVE|R|FRESH|||||5 PINE RD|ATLANTA|GA|30301||||0007|I||||||\n"
    "EN|110|0008||W5A|L|L08|SHORT, AL|AL||SHORT|||||6 BAY RD|AUSTIN|TX|73301||||0008|I||||||\n"
    "EN|108|0009||4X1AB|L|L09|ABROAD, IZ|IZ||ABROAD|||||7 SEA RD|HAIFA||||||0009|I||||||\n"
    "EN|999|0099||K0XX|L|L99|NOBODY|NO||BODY|||||8 NO RD|NOWHERE|KS|66002||||0099|I||||||\n"
    "EN|103|only a few fields\n"
    "EN|112|0014||KB1ZZ|L|L14|MIDDLE, FAY|FAY||MIDDLE|||||9 ELM ST|BOSTON|MA|02101||||0014|I||||||\n"
    "EN|111|0013||N0LNG|CL|L13|" + std::string(120, 'N') + "||||||||" + std::string(90, 'S') +
    "|" + std::string(85, 'C') + "|KS|66002||||0013|B||||||\n";

// Writes the dump with file names in mixed case and CR LF line ends (the
// entity file with bare line feeds, so both kinds are read).
void write_dump(const std::string& dir) {
  write_file(dir + "/hd.DAT", crlf(kHd));
  write_file(dir + "/Am.Dat", crlf(kAm));
  write_file(dir + "/en.dat", kEn);
}

// Lays the installation out: the imported US book, empty other books and
// WP files, and the sample message file, so a lookup prints what a user
// sees.
void install_books(const Installation& install) {
  install.write("DXBOOKS/UK.CBK", "");
  install.write("DXBOOKS/ITALY.CBK", "");
  install.write("DXBOOKS/CANADA.CBK", "");
  install.write("wp/WP_SYS.NDX", "");
  install.write("wp/WP.SYS", "");
  install.write("MSG.TXT", read_file(TALVEN_SOURCE_DIR "/sample/MESSAGES.TXT"));
}

// The lookup's output after the heading, which the sample message file
// makes two lines ("Callbook lookup at N0CALL, ..." and the $V text).
std::string record_of(const Installation& install, const std::string& call) {
  RunResult run = install.lookup(call);
  EXPECT_EQ(run.status, 0) << call;
  size_t first = run.out.find('\n');
  size_t second = first == std::string::npos ? first : run.out.find('\n', first + 1);
  EXPECT_NE(second, std::string::npos) << run.out;
  return second == std::string::npos ? run.out : run.out.substr(second + 1);
}

TEST(ImportUls, DumpBecomesRecordsAndCrossReferences) {
  TempDir dump;
  write_dump(dump.path);
  Installation install;
  install_books(install);
  // A small block size spreads the few records over several index blocks.
  RunResult imported = run_book_tool({"import-uls", dump.path, install.root, "--block-size", "128"});
  ASSERT_EQ(imported.status, 0) << imported.err;

  // The book as written: sorted by key, fields in the record layout, the
  // street's comma one space, one cross-reference.
  EXPECT_EQ(read_file(install.path("CALLBK/CALLBKC.DAT")),
            "W 5A  ,SHORT,,AL,,,24366,44366,6 BAY RD,AUSTIN,TX,73301,GEN,,\n"
            "K 3ABC,PUBLIC,JR,JOHN,Q,,20015,45015,123 MAIN ST APT 4,SPRINGFIELD,VA,"
            "22150-1234,EXTRA,K3XYZ,GEN\n"
            "W 1AW ,HILLTOP RADIO CLUB,,,,,24061,44061,225 OAK AVE,NEWTOWN,CT,06111,ADV,,\n"
            // Cut from 80, 80 and 80 characters to 254 in all.
            "N 0LNG," + std::string(72, 'N') + ",,,,,20001,40001," + std::string(72, 'S') + "," +
                std::string(73, 'C') + ",KS,66002,,,\n"
            "AA4NEW,FRESH,,EVE,R,,23185,43185,5 PINE RD,ATLANTA,GA,30301,EXTRA,KB1ZZ,ADV\n"
            "N 2OLD,NEWER,,BEN,,,21157,41157,2 NEW RD,NEWARK,NJ,07102,TECH,,\n"
            "K 3XYZ,K3ABC\n"
            "KB1ZZ ,LATER,,DEE,,,22033,42033,4 ELM ST,BOSTON,MA,02101,TECH+,,\n");

  // What was read and skipped, with the malformed lines by file and line.
  for (const std::string& expected : std::vector<std::string>{
           "licences read (HD lines)                                       12",
           "skipped: not active                                             1",
           "skipped: call not in the US key form                            1",
           "skipped: a later grant holds the same call                      2",
           "skipped: active, but no EN line                                 1",
           "skipped: malformed lines (all files)                            4",
           "records written                                                 7",
           "cross-references written (previous calls)                       1",
           "previous calls held again: no cross-reference                   1",
           "malformed: " + dump.path + "/hd.DAT:11: grant date \"13/45/2020\" is not MM/DD/YYYY",
           "malformed: " + dump.path + "/hd.DAT:12: system identifier \"abc\" is not a number "
           "(call K7BAD)",
           "malformed: " + dump.path + "/Am.Dat:10: 3 fields, 17 needed",
           "malformed: " + dump.path + "/en.dat:11: 3 fields, 19 needed",
       }) {
    EXPECT_NE(imported.err.find(expected), std::string::npos)
        << "missing \"" << expected << "\" in:\n" << imported.err;
  }
  EXPECT_EQ(check_installation(install.root, CheckOptions{}), std::vector<std::string>{});

  // As a user sees them: a person, a club, the new holder of a call, the
  // latest grant of a call, a one-letter suffix typed in small letters.
  EXPECT_EQ(record_of(install, "K3ABC"),
            "\nK3ABC    EXTRA\n"
            "JOHN Q PUBLIC JR\n"
            "123 MAIN ST APT 4\n"
            "SPRINGFIELD, VA 22150-1234\n"
            "Licensed: January 15, 2020\n"
            "Expires: January 15, 2045\n"
            "Previous call: K3XYZ\n"
            "Previous class: GEN\n\n");
  EXPECT_EQ(record_of(install, "W1AW"),
            "\nW1AW     ADV\n"
            " HILLTOP RADIO CLUB \n"
            "225 OAK AVE\n"
            "NEWTOWN, CT 06111\n"
            "Licensed: March 1, 2024\n"
            "Expires: March 1, 2044\n");
  EXPECT_NE(record_of(install, "N2OLD").find("BEN NEWER \n2 NEW RD\n"), std::string::npos);
  EXPECT_NE(record_of(install, "KB1ZZ").find("DEE LATER \n4 ELM ST\n"), std::string::npos);
  EXPECT_NE(record_of(install, "w5a").find("AL SHORT \n6 BAY RD\nAUSTIN, TX 73301\n"
                                           "Licensed: December 31, 2024\n"),
            std::string::npos);

  // The old call leads to the station's record; a previous call held again
  // shows its own holder; skipped licences are not in the book.
  std::string old_call = record_of(install, "K3XYZ");
  EXPECT_EQ(old_call.rfind("This call refers to another call:\n", 0), 0u) << old_call;
  EXPECT_NE(old_call.find("\nK3ABC    EXTRA\nJOHN Q PUBLIC JR\n"), std::string::npos) << old_call;
  for (const char* absent : {"K7BAD", "K9NOE", "4X1AB", "K0XX"}) {
    EXPECT_EQ(record_of(install, absent), "Call not found in the callbook.\n") << absent;
  }
}

TEST(ImportUls, MissingFileWritesNothing) {
  TempDir dump;
  write_dump(dump.path);
  std::filesystem::remove(dump.path + "/Am.Dat");
  TempDir root;
  RunResult run = run_book_tool({"import-uls", dump.path, root.path});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("no AM.dat"), std::string::npos) << run.err;
  EXPECT_TRUE(snapshot_files(root.path).empty());

  EXPECT_EQ(run_book_tool({"import-uls", dump.path}).status, 2);
  EXPECT_EQ(run_book_tool({"import-uls", dump.path, root.path, "--block-size", "0"}).status, 2);
}

// Dates as the record holds them and the program reads them back: the day
// of the year counted with the program's leap rule on the two-digit year.
TEST(ImportUls, DatesZipsAndClasses) {
  struct {
    const char* date;
    std::optional<std::string> yyddd;
  } dates[] = {
      {"01/01/2024", "24001"}, {"02/29/2024", "24060"}, {"12/31/2023", "23365"},
      {"12/31/2024", "24366"}, {"03/01/2000", "00061"},
      // 2100 is no leap year, but the program counts 00 as one.
      {"03/01/2100", "00061"}, {"", std::nullopt},
      {"02/29/2023", std::nullopt}, {"13/01/2024", std::nullopt},
      {"2024-01-01", std::nullopt}, {"1/1/2024", std::nullopt},
  };
  for (const auto& c : dates) {
    const std::optional<uint32_t> parsed = parse_dump_date(c.date);
    EXPECT_EQ(parsed ? std::optional<std::string>(date_field_of(*parsed)) : std::nullopt,
              c.yyddd)
        << c.date;
  }
  EXPECT_EQ(zip_text("221501234"), "22150-1234");
  EXPECT_EQ(zip_text("06111"), "06111");
  EXPECT_EQ(zip_text("2215O1234"), "2215O1234");
  std::string words;
  for (const char* letter : {"E", "A", "G", "T", "P", "N", "e", "X", "", "EE"}) {
    words += std::string(operator_class_word(letter)) + "/";
  }
  EXPECT_EQ(words, "EXTRA/ADV/GEN/TECH/TECH+/NOVICE/EXTRA////");
}

// The generator's dump at a size with thousands of lines: every line and
// licence is accounted for, the cross-references lead where the records
// say, and the book passes the check.
TEST(ImportUls, SyntheticDumpImportsCleanly) {
  TempDir dir;
  const int64_t n = 6000;
  ASSERT_EQ(run_book_tool({"import-uls", "--write-synthetic-dump", dir.path + "/dump",
                  std::to_string(n)}).status, 0);
  UlsImport imported;
  std::string error;
  ASSERT_TRUE(read_uls_dump({dir.path + "/dump"}, imported, &error, false)) << error;
  const UlsStats& s = imported.stats;
  // Every HD line is read or counted as malformed, and every licence read
  // ends in exactly one place.
  const std::string hd = read_file(dir.path + "/dump/HD.dat");
  const int64_t hd_lines = std::count(hd.begin(), hd.end(), '\n');
  EXPECT_EQ(s.licences_read + s.malformed.count, hd_lines);
  EXPECT_EQ(s.licences_read, s.inactive + s.bad_call + s.superseded +
                                 s.without_entity + s.records_written);
  // The dump holds `n` active licences of distinct calls, each with its
  // entity, and some older holders.
  EXPECT_EQ(s.records_written, n);
  EXPECT_GT(s.inactive, 0);
  EXPECT_GT(s.superseded, 0);
  EXPECT_GT(s.cross_references, 0);
  EXPECT_GT(s.previous_held, 0);
  // Each cross-reference names a call the book holds as a record, whose
  // previous call (field 13) is the old call, and no record holds the old
  // call itself.
  std::map<std::string, std::string> records;  // key -> line
  std::vector<std::pair<std::string, std::string>> references;
  for (const RecordLine& line : imported.lines) {
    const size_t comma = line.text.find(',');
    if (line.text.find(',', comma + 1) == std::string::npos) {
      references.push_back({line.text.substr(0, comma), line.text.substr(comma + 1)});
    } else {
      EXPECT_TRUE(records.emplace(line.text.substr(0, 6), line.text).second) << line.text;
    }
  }
  EXPECT_EQ(static_cast<int64_t>(references.size()), s.cross_references);
  for (const auto& [old_key, call] : references) {
    EXPECT_EQ(records.count(old_key), 0u) << old_key;
    auto target = records.find(talven::testing::us_key(call));
    ASSERT_NE(target, records.end()) << call;
    std::string old_call;
    for (char c : old_key) {
      if (c != ' ') old_call += c;
    }
    EXPECT_EQ(get_field(target->second.c_str(), 13, 80), old_call) << target->second;
  }

  Installation install;
  install_books(install);
  ASSERT_EQ(run_book_tool({"import-uls", dir.path + "/dump", install.root}).status, 0);
  EXPECT_EQ(check_installation(install.root, CheckOptions{}), std::vector<std::string>{});
  // Some cross-references, looked up by their old calls, lead to the
  // station's record.
  int looked_up = 0;
  for (const RecordLine& line : imported.lines) {
    size_t comma = line.text.find(',');
    if (line.text.find(',', comma + 1) != std::string::npos) continue;
    std::string old_call;
    for (char c : line.text.substr(0, comma)) {
      if (c != ' ') old_call += c;
    }
    std::string shown = record_of(install, old_call);
    EXPECT_EQ(shown.rfind("This call refers to another call:\n\n" + line.text.substr(comma + 1) + " ", 0), 0u)
        << line.text << " printed:\n" << shown;
    if (++looked_up == 20) break;
  }
  EXPECT_EQ(looked_up, 20);
}

// A good book is never replaced by a bad dump: each damaged dump is
// refused with the file it lies in, and the book stays byte for byte;
// a dump that really holds fewer licences goes in with --allow-shrink.
TEST(ImportUls, DamagedDumpsLeaveTheBookAsItWas) {
  TempDir dir;
  const std::string good = dir.path + "/good";
  ASSERT_EQ(run_book_tool({"import-uls", "--write-synthetic-dump", good, "300"}).status, 0);
  ASSERT_EQ(run_book_tool({"import-uls", "--write-synthetic-dump", dir.path + "/fewer", "200"})
                .status, 0);
  Installation install;
  ASSERT_EQ(run_book_tool({"import-uls", good, install.root}).status, 0);
  const std::string book = install.path("CALLBK/CALLBKC.DAT");
  const std::string before = read_file(book);
  ASSERT_FALSE(before.empty());
  auto lines_of = [](const std::string& text) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find('\n', at);
      lines.push_back(text.substr(at, end - at + 1));
      at = end + 1;
    }
    return lines;
  };
  struct Case {
    const char* name;
    const char* file;                                      // the file damaged
    std::function<std::string(const std::string&)> damage;  // its new text
    std::string message;
  } cases[] = {
      {"EN.dat empty", "EN.dat", [](const std::string&) { return std::string(); },
       "EN.dat: no well-formed line"},
      {"HD.dat empty", "HD.dat", [](const std::string&) { return std::string(); },
       "HD.dat: no well-formed line"},
      {"AM.dat empty", "AM.dat", [](const std::string&) { return std::string(); },
       "AM.dat: no well-formed line"},
      {"HD.dat binary garbage", "HD.dat",
       [](const std::string& text) {
         std::string garbage = text;
         for (size_t i = 0; i < garbage.size(); ++i) {
           if (garbage[i] != '\n') garbage[i] = static_cast<char>((i * 37) % 251);
         }
         return garbage;
       },
       "HD.dat: no well-formed line"},
      {"AM.dat lines with too few fields", "AM.dat",
       [&](const std::string& text) {
         std::string cut;
         for (const std::string& line : lines_of(text)) cut += line.substr(0, 24) + "\r\n";
         return cut;
       },
       "AM.dat: no well-formed line"},
      {"EN.dat cut in half", "EN.dat",
       [](const std::string& text) { return text.substr(0, text.find('\n', text.size() / 2) + 1); },
       "have no EN line, more than 1 %"},
      {"a tenth of EN.dat's lines malformed", "EN.dat",
       [&](const std::string& text) {
         std::string damaged;
         int n = 0;
         for (const std::string& line : lines_of(text)) {
           damaged += ++n % 10 == 0 ? "EN|x|y\r\n" : line;
         }
         return damaged;
       },
       "EN.dat: 33 of 336 lines are malformed, more than 1 %"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dump = dir.path + "/" + c.name;
    std::filesystem::copy(good, dump);
    write_file(dump + "/" + c.file, c.damage(read_file(dump + "/" + c.file)));
    const RunResult run = run_book_tool({"import-uls", dump, install.root});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("the book was left as it is"), std::string::npos) << run.err;
    EXPECT_EQ(read_file(book), before);
  }
  const RunResult fewer = run_book_tool({"import-uls", dir.path + "/fewer", install.root});
  EXPECT_EQ(fewer.status, 1);
  EXPECT_NE(fewer.err.find("fewer than 90 %"), std::string::npos) << fewer.err;
  EXPECT_NE(fewer.err.find("--allow-shrink"), std::string::npos) << fewer.err;
  EXPECT_EQ(read_file(book), before);
  EXPECT_EQ(run_book_tool({"import-uls", dir.path + "/fewer", install.root, "--allow-shrink"})
                .status, 0);
  EXPECT_NE(read_file(book), before);
}

// The lines of one licence in the dump's layout: HD (status, dates), AM
// (class, previous call) and EN (names, address).
struct Licence {
  int id;
  std::string call, status, first, last, street, city, state, zip, op_class, previous;
  std::string hd() const {
    return "HD|" + std::to_string(id) + "|F" + std::to_string(id) + "||" + call + "|" + status +
           "|HA|01/15/2020|01/15/2030|||\r\n";
  }
  std::string am() const {
    return "AM|" + std::to_string(id) + "|F" + std::to_string(id) + "||" + call + "|" + op_class +
           "|D|1||||||||" + previous + "||\r\n";
  }
  std::string en() const {
    return "EN|" + std::to_string(id) + "|F" + std::to_string(id) + "||" + call + "|L|L" +
           std::to_string(id) + "|" + last + ", " + first + "|" + first + "||" + last +
           "|||||" + street + "|" + city + "|" + state + "|" + zip + "||||0|I||||||\r\n";
  }
};

// From nothing to a current callbook: `init`, then the weekly full dump
// and a daily file as downloaded.  The daily file's licences replace the
// full dump's (a vanity change, a cancellation, an address change, a new
// licence), a broken record is joined again and one that stays broken is
// named with its call, UTF-8 names pass through as bytes, and a lookup from
// the installation's directory shows each station as it is now.
TEST(ImportUls, FullAndDailyZipsMakeTheCurrentBook) {
  if (!zip_support()) GTEST_SKIP() << zip_support_hint();
  TempDir dir;
  const std::vector<Licence> full = {
      {201, "K1AAA", "A", "AMY", "ANDERSON", "1 OLD RD", "SALEM", "OR", "97301", "E", ""},
      {202, "K2BBB", "A", "BOB", "BAKER", "2 OLD RD", "SALEM", "OR", "97301", "G", ""},
      {203, "K3CCC", "A", "CAL", "CARTER", "3 OLD RD", "SALEM", "OR", "97301", "T", ""},
      {204, "K4DDD", "A", "DEE", "DAVIS", "4 OLD RD", "SALEM", "OR", "97301", "A", ""},
      {205, "K5EEE", "A", "EVE", "EVANS", "5 LONG BROKEN\nSTREET", "SALEM", "OR", "97301", "E", ""},
      {206, "K6FFF", "A", "JOS\xc3\x89", "M\xc3\x9cLLER", "6 STRA\xc3\x9f" "E", "K\xc3\x96LN", "",
       "", "G", ""},
  };
  const std::vector<Licence> daily = {
      {202, "K2BBB", "C", "BOB", "BAKER", "2 OLD RD", "SALEM", "OR", "97301", "G", ""},
      {203, "W3NEW", "A", "CAL", "CARTER", "3 OLD RD", "SALEM", "OR", "97301", "T", "K3CCC"},
      {204, "K4DDD", "A", "DEE", "DAVIS", "44 NEW AVE", "EUGENE", "OR", "97401", "A", ""},
      {207, "K7GGG", "A", "GUS", "GRANT", "7 NEW RD", "BEND", "OR", "97701", "T", ""},
  };
  for (const auto& [name, licences] : {std::pair{"full", full}, std::pair{"daily", daily}}) {
    std::string hd, am, en;
    for (const Licence& l : licences) {
      hd += l.hd();
      am += l.am();
      en += l.en();
    }
    if (std::string(name) == "full") en += "EN|208|F208||K8HHH|L\r\n";  // broken for good
    write_file(dir.path + "/" + name + "/HD.dat", hd);
    write_file(dir.path + "/" + name + "/AM.dat", am);
    write_file(dir.path + "/" + name + "/EN.dat", en);
  }
  make_zip(dir.path + "/full", dir.path + "/l_amat.zip", {"HD.dat", "AM.dat", "EN.dat"});
  make_zip(dir.path + "/daily", dir.path + "/l_am_mon.zip", {"HD.dat", "AM.dat", "EN.dat"});

  // A new installation, the two zips, and the program run from the
  // installation's directory (a copy with no configuration beside it).
  const std::string root = dir.path + "/calls";
  ASSERT_EQ(run_book_tool({"init", root, "--call", "W9OWN", "--text-c", "Shack"}).status, 0);
  const RunResult imported = run_book_tool(
      {"import-uls", dir.path + "/l_amat.zip", dir.path + "/l_am_mon.zip", root});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_NE(imported.err.find("records joined from two broken lines                            1"),
            std::string::npos) << imported.err;
  EXPECT_NE(imported.err.find("l_amat.zip:EN.dat:8: 6 fields, 19 needed (call K8HHH)"),
            std::string::npos) << imported.err;
  std::filesystem::create_directories(dir.path + "/bin");
  std::filesystem::copy_file(TALVEN_BINARY, dir.path + "/bin/talven");

  const std::string not_found = "Call not found in the callbook.\n";
  const std::string refers = "This call refers to another call:\n";
  struct Case {
    const char* call;
    std::string shown;  // the output after the heading begins with it
  } cases[] = {
      {"K1AAA", "\nK1AAA    EXTRA\nAMY ANDERSON \n1 OLD RD\nSALEM, OR 97301\n"},
      {"K2BBB", not_found},  // cancelled in the daily file
      {"W3NEW", "\nW3NEW    TECH\nCAL CARTER \n"},  // a new call
      {"K3CCC", refers + "\nW3NEW    TECH\n"},     // the old call refers to it
      {"K4DDD", "\nK4DDD    ADV\nDEE DAVIS \n44 NEW AVE\nEUGENE, OR 97401\n"},
      {"K5EEE", "\nK5EEE    EXTRA\nEVE EVANS \n5 LONG BROKEN STREET\n"},
      {"K6FFF", "\nK6FFF    GEN\nJOS\xc3\x89 M\xc3\x9cLLER \n6 STRA\xc3\x9f" "E\nK\xc3\x96LN, \n"},
      {"K7GGG", "\nK7GGG    TECH\nGUS GRANT \n7 NEW RD\nBEND, OR 97701\n"},
      {"K8HHH", not_found},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    const RunResult run = talven::testing::run_process(
        dir.path + "/bin/talven", {"A", "B", "C", "D", c.call}, root, "/nonexistent");
    EXPECT_EQ(run.status, 0);
    // The heading: the own call and the $c text, then the $V line.
    const size_t heading = run.out.find('\n', run.out.find('\n') + 1) + 1;
    EXPECT_EQ(run.out.rfind("Callbook lookup at W9OWN, Shack\n", 0), 0u) << run.out;
    EXPECT_EQ(run.out.substr(heading, c.shown.size()), c.shown) << run.out;
  }

  // The whole installation as the program opens it passes the check; with
  // its UK book gone, the check names it by the path the program composes.
  const RunResult good = run_book_tool({"check", "--config", root + "/talven.CFG"});
  EXPECT_EQ(good.status, 0) << good.out;
  std::filesystem::remove(root + "/DXBOOKS/UK.CBK");
  const RunResult damaged = run_book_tool({"check", "--config", root + "/talven.CFG"});
  EXPECT_EQ(damaged.status, 1);
  EXPECT_NE(damaged.out.find(root + "/DXBOOKS\\UK.CBK: cannot be opened"), std::string::npos)
      << damaged.out;
}

// The outcome of the import as the command line and update get it: a
// source that cannot be read is refused before anything is counted; a
// dump past a floor is refused with its counts and without a way past; a
// sound one is written.
TEST(ImportUls, TheOutcomeTellsARefusalFromWhatWasWritten) {
  TempDir dir;
  const std::string root = dir.path + "/root";
  write_dump(dir.path + "/dump");
  for (const char* file : {"HD.dat", "AM.dat", "EN.dat"}) {
    write_file(dir.path + "/bad/" + file, std::string(file).substr(0, 2) + "|x|broken\n");
  }
  const Outcome missing = import_uls({{dir.path + "/none"}, root, {}});
  ASSERT_EQ(missing.refusals.size(), 1u);
  EXPECT_EQ(missing.refusals[0].kind, Refusal::Kind::kSource);
  EXPECT_TRUE(missing.counts.empty());

  const Outcome bad = import_uls({{dir.path + "/bad"}, root, {}});
  ASSERT_FALSE(bad.refusals.empty());
  for (const Refusal& refusal : bad.refusals) {
    EXPECT_EQ(refusal.kind, Refusal::Kind::kMalformed) << refusal.message;
    EXPECT_EQ(refusal.override, Override::kNone);
  }
  EXPECT_FALSE(bad.counts.empty());
  EXPECT_EQ(bad.skipped.count, 3);
  EXPECT_FALSE(std::filesystem::exists(root + "/CALLBK"));

  const Outcome good = import_uls({{dir.path + "/dump"}, root, {}});
  EXPECT_TRUE(good.ok());
  EXPECT_EQ(good.written, (std::vector<std::string>{root + "/CALLBK/CALLBKC.DAT",
                                                    root + "/CALLBK/CALLBKC.IDX"}));
  EXPECT_EQ(std::string(good.skipped_what), "malformed");
  EXPECT_GT(good.block_size, 0);
}

}  // namespace
}  // namespace talven::tools
