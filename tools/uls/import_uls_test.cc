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
#include "fixtures/build_machine.h"
#include "io/zip_archive.h"
#include "uls/import_uls.h"
#include "uls/uls_fields.h"
#include "format/record.h"
#include "testing/books.h"
#include "testing/installation.h"
#include "system/real_system.h"

namespace talven::tools {
namespace {

using talven::testing::Installation;
using talven::tools::build_machine::make_zip;
using talven::testing::RunResult;
using talven::testing::run_book_tool;
using talven::testing::TempDir;
using talven::testing::read_file;
using talven::testing::snapshot_files;
using talven::testing::write_file;

// The date the imports called in this process take for today.
constexpr uint32_t kToday = 20260910;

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
    "EN|102|0002||W1AW|L|L02|HILLTOP RADIO CLUB||||||||225 OAK AVE|NEWTOWN|CT|06111||||0002|B|||"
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
    "EN|111|0013||N0LNG|L|L13|" + std::string(120, 'N') + "||||||||" + std::string(90, 'S') +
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
  RealSystem system;
  TempDir dir;
  const std::string dump = dir.path + "/l_amat";  // as the full dump's zip unpacked
  write_dump(dump);
  Installation install;
  install_books(install);
  // A small block size spreads the few records over several index blocks.
  RunResult imported = run_book_tool({"import-uls", dump, install.root, "--block-size", "128"});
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

  // What was read and skipped, with the malformed lines by file and line
  // (the dump's directory, then the name as the system joins it).
  const std::string in_dump = dump + talven::testing::kDirSeparator;
  for (const std::string& expected : std::vector<std::string>{
           "licences read (HD lines)                                       12",
           "skipped: not active                                             1",
           "skipped: call not in the US key form                            1",
           "skipped: a later grant holds the same call                      2",
           "skipped: active, but no EN line of the licensee                 1",
           "skipped: malformed lines (all files)                            4",
           "records written                                                 7",
           "cross-references written (previous calls)                       1",
           "previous calls held again: no cross-reference                   1",
           "malformed: " + in_dump + "hd.DAT:11: grant date \"13/45/2020\" is not MM/DD/YYYY",
           "malformed: " + in_dump + "hd.DAT:12: system identifier \"abc\" is not a number "
           "(call K7BAD)",
           "malformed: " + in_dump + "Am.Dat:10: 3 fields, 17 needed",
           "malformed: " + in_dump + "en.dat:11: 3 fields, 19 needed",
       }) {
    EXPECT_NE(imported.err.find(expected), std::string::npos)
        << "missing \"" << expected << "\" in:\n" << imported.err;
  }
  EXPECT_EQ(check_installation(system, install.root, CheckOptions{}), std::vector<std::string>{});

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
  TempDir dir;
  const std::string dump = dir.path + "/l_amat";  // as the full dump's zip unpacked
  write_dump(dump);
  std::filesystem::remove(dump + "/Am.Dat");
  TempDir root;
  RunResult run = run_book_tool({"import-uls", dump, root.path});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("no AM.dat"), std::string::npos) << run.err;
  EXPECT_TRUE(snapshot_files(root.path).empty());

  EXPECT_EQ(run_book_tool({"import-uls", dump}).status, 2);
  EXPECT_EQ(run_book_tool({"import-uls", dump, root.path, "--block-size", "0"}).status, 2);
}

// The reading of a dump keeps to the deadline of the update that runs it
// (its --time-limit, downloads and imports together): one that passes
// while a file is read stops the import there, as a failure (the next
// update may succeed), not a refusal.  Here the deadline passed long ago,
// and the file holds more than one stretch of lines between two looks at
// the clock.
TEST(ImportUls, TheReadingStopsAtTheDeadline) {
  RealSystem system;
  TempDir dir;
  write_dump(dir.path + "/l_amat");
  write_file(dir.path + "/l_amat/hd.DAT", std::string(200000, '\n') + kHd);
  const Deadline passed{1.0, 7};
  UlsImport imported;
  std::string error;
  UlsReadOptions options;
  options.today = kToday;
  options.deadline = passed;
  EXPECT_FALSE(read_uls_dump(system, {dir.path + "/l_amat"}, options, imported, &error));
  EXPECT_TRUE(imported.out_of_time);
  EXPECT_NE(error.find("hd.DAT: the time limit of 7 seconds for the whole update ran out at "
                       "line 65,536, so the import stopped there"),
            std::string::npos)
      << error;
  Installation install;
  UlsRequest request{{dir.path + "/l_amat"}, install.root, {}};
  request.today = kToday;
  request.deadline = passed;
  const Outcome outcome = import_uls(system, request);
  EXPECT_TRUE(outcome.failed());
  EXPECT_FALSE(outcome.refused()) << outcome.refusals.front().message;
}

// The generator's dump at a size with thousands of lines: every line and
// licence is accounted for, the cross-references lead where the records
// say, and the book passes the check.
TEST(ImportUls, SyntheticDumpImportsCleanly) {
  RealSystem system;
  TempDir dir;
  const int64_t n = 6000;
  ASSERT_EQ(run_book_tool({"import-uls", "--write-synthetic-dump", dir.path + "/dump",
                  std::to_string(n)}).status, 0);
  UlsImport imported;
  std::string error;
  UlsReadOptions options;
  options.today = 20260101;
  ASSERT_TRUE(read_uls_dump(system, {dir.path + "/dump"}, options, imported, &error)) << error;
  const UlsStats& s = imported.stats;
  // Every HD line is read or counted as malformed, and every licence read
  // ends in exactly one place.
  const std::string hd = read_file(dir.path + "/dump/HD.dat");
  const int64_t hd_lines = std::count(hd.begin(), hd.end(), '\n');
  EXPECT_EQ(s.licences_read + s.malformed.count, hd_lines);
  EXPECT_EQ(s.licences_read, s.inactive + s.expired + s.bad_call + s.superseded +
                                 s.without_entity + s.records_written);
  // The dump holds `n` active licences of distinct calls, each with its
  // entity, and some older holders.
  EXPECT_EQ(s.records_written, n);
  EXPECT_TRUE(uls_refusals(s).empty());
  EXPECT_EQ(s.counted.size(), 3u);  // the counts member agrees with every file
  EXPECT_EQ(s.dump_date, 20260101u);
  EXPECT_GT(s.expired, 0);
  EXPECT_GT(s.other_entities[0], 0);  // contacts
  EXPECT_GT(s.rejoined, 0);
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
  // Windows-1252 names in UTF-8, PO boxes on the street line, broken
  // streets joined with one space.
  int decoded = 0, boxes = 0, joined = 0;
  for (const auto& [key, line] : records) {
    decoded += line.find("MU\xc3\x91OZ") != std::string::npos;
    boxes += line.find(",PO BOX ") != std::string::npos;
    joined += line.find(" APT ") != std::string::npos;
    EXPECT_EQ(line.find("  ", 6), std::string::npos) << line;  // past the key
  }
  EXPECT_GT(decoded, 0);
  EXPECT_GT(boxes, 0);
  EXPECT_GT(joined, 0);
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
  // In the system's encoding, as the import wrote it.
  EXPECT_EQ(check_installation(system, install.root, {.text_encoding = default_text_encoding()}),
            std::vector<std::string>{});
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
    std::string unsaid = "";  // a message that must not come with it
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
       // The garbage holds line feeds of its own: more lines than the
       // counts member gives, where the reading stops, with one message.
       "HD.dat: at least 346 lines, but the counts member gives 344; the file was changed "
       "after it was made (get it again), so the reading stopped there"},
      // Megabytes of line feeds: no longer read to their end, and one
      // message for the one cause.
      {"HD.dat of nothing but line feeds", "HD.dat",
       [](const std::string&) { return std::string(size_t{4} << 20, '\n'); },
       "HD.dat: at least 346 lines, but the counts member gives 344; the file was changed "
       "after it was made (get it again), so the reading stopped there",
       "no well-formed line"},
      {"AM.dat lines with too few fields", "AM.dat",
       [&](const std::string& text) {
         std::string cut;
         for (const std::string& line : lines_of(text)) cut += line.substr(0, 24) + "\r\n";
         return cut;
       },
       "AM.dat: no well-formed line"},
      {"EN.dat cut in half", "EN.dat",
       [](const std::string& text) { return text.substr(0, text.find('\n', text.size() / 2) + 1); },
       "have no EN row of the licensee, more than 1 %"},
      {"a tenth of EN.dat's lines malformed", "EN.dat",
       [&](const std::string& text) {
         std::string damaged;
         int n = 0;
         for (const std::string& line : lines_of(text)) {
           damaged += ++n % 10 == 0 ? "EN|x|y\r\n" : line;
         }
         return damaged;
       },
       "EN.dat: 36 of 360 lines are malformed, more than 1 %"},
      // Two records fewer, within the floors: only the counts member shows
      // the cut.
      {"EN.dat without its last two lines", "EN.dat",
       [&](const std::string& text) {
         std::vector<std::string> lines = lines_of(text);
         lines.resize(lines.size() - 2);
         std::string cut;
         for (const std::string& line : lines) cut += line;
         return cut;
       },
       "EN.dat: 358 lines, but the counts member gives 360 lines; the file was cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dump = dir.path + "/" + c.name;
    std::filesystem::copy(good, dump);
    write_file(dump + "/" + c.file, c.damage(read_file(dump + "/" + c.file)));
    const RunResult run = run_book_tool({"import-uls", dump, install.root});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    if (!c.unsaid.empty()) {
      EXPECT_EQ(run.err.find(c.unsaid), std::string::npos) << run.err;
    }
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
  Licence(int id_, std::string call_, std::string status_, std::string first_, std::string last_,
          std::string street_, std::string city_, std::string state_, std::string zip_,
          std::string op_class_, std::string previous_)
      : id(id_), call(std::move(call_)), status(std::move(status_)), first(std::move(first_)),
        last(std::move(last_)), street(std::move(street_)), city(std::move(city_)),
        state(std::move(state_)), zip(std::move(zip_)), op_class(std::move(op_class_)),
        previous(std::move(previous_)) {}
  int id;
  std::string call, status, first, last, street, city, state, zip, op_class, previous;
  std::string expiry = "01/15/2035";
  std::string type = "L";  // the EN row's entity type
  std::string po_box;
  std::string hd() const {
    return "HD|" + std::to_string(id) + "|F" + std::to_string(id) + "||" + call + "|" + status +
           "|HA|01/15/2020|" + expiry + "|||\r\n";
  }
  std::string am() const {
    return "AM|" + std::to_string(id) + "|F" + std::to_string(id) + "||" + call + "|" + op_class +
           "|D|1||||||||" + previous + "||\r\n";
  }
  std::string en() const {
    return "EN|" + std::to_string(id) + "|F" + std::to_string(id) + "||" + call + "|" + type +
           "|L" + std::to_string(id) + "|" + last + ", " + first + "|" + first + "||" + last +
           "|||||" + street + "|" + city + "|" + state + "|" + zip + "|" + po_box +
           "|||0|I||||||\r\n";
  }
};

// The counts member of a zip as the authority writes it: the creation
// date ("Sun Sep  6 08:00:10 EDT 2026"), then the line feeds of each file
// with its path in `folder` (licweekzipdata for the weekly file,
// licdayzipdata for a daily one) as `wc -l` prints them, CR LF ends.
std::string counts_member(const std::string& date, const std::string& folder,
                          const std::map<std::string, std::string>& files) {
  std::string text = "File Creation Date: " + date + "\r\n";
  int64_t total = 0;
  for (const auto& [name, contents] : files) {
    const int64_t feeds = std::count(contents.begin(), contents.end(), '\n');
    total += feeds;
    char line[128];
    std::snprintf(line, sizeof line, "%8lld /home/pubacc/scripts/%s/%s\r\n",
                  static_cast<long long>(feeds), folder.c_str(), name.c_str());
    text += line;
  }
  if (!files.empty()) text += std::string(8 - std::to_string(total).size(), ' ') +
                              std::to_string(total) + " total\r\n";
  return text;
}

// Writes `licences` as a dump in `dir`: HD.dat, AM.dat and EN.dat, and the
// counts member when `date` is not empty.  `en_before` and `en_after` go
// before and after the licences' rows of EN.dat.
void write_licences(const std::string& dir, const std::vector<Licence>& licences,
                    const std::string& date = "", const std::string& folder = "licweekzipdata",
                    const std::string& en_before = "", const std::string& en_after = "") {
  std::map<std::string, std::string> files;
  files["EN.dat"] = en_before;
  for (const Licence& l : licences) {
    files["HD.dat"] += l.hd();
    files["AM.dat"] += l.am();
    files["EN.dat"] += l.en();
  }
  files["EN.dat"] += en_after;
  files.emplace("HD.dat", "");
  files.emplace("AM.dat", "");
  files.emplace("EN.dat", "");
  for (const auto& [name, contents] : files) write_file(dir + "/" + name, contents);
  if (!date.empty()) write_file(dir + "/counts", counts_member(date, folder, files));
}

// From nothing to a current callbook: `init`, then the weekly full dump
// and the daily files as downloaded, a day without changes among them.
// The daily files' licences replace the full dump's (a vanity change, a
// cancellation, an address change, a new licence, changed again after the
// quiet day), a broken record is joined again and one that stays broken is
// named with its call, Windows-1252 names become UTF-8, and a lookup from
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
      // Windows-1252, as the files are written.
      {206, "K6FFF", "A", "JOS\xc9", "M\xdcLLER", "6 STRA\xdf" "E", "K\xd6LN", "", "", "G", ""},
  };
  const std::vector<Licence> daily = {
      {202, "K2BBB", "C", "BOB", "BAKER", "2 OLD RD", "SALEM", "OR", "97301", "G", ""},
      {203, "W3NEW", "A", "CAL", "CARTER", "3 OLD RD", "SALEM", "OR", "97301", "T", "K3CCC"},
      {204, "K4DDD", "A", "DEE", "DAVIS", "44 NEW AVE", "EUGENE", "OR", "97401", "A", ""},
      {207, "K7GGG", "A", "GUS", "GRANT", "7 NEW RD", "BEND", "OR", "97701", "T", ""},
  };
  const std::vector<Licence> wednesday = {
      {207, "K7GGG", "A", "GUS", "GRANT", "70 LATER RD", "BEND", "OR", "97701", "T", ""},
  };
  write_licences(dir.path + "/full", full, "Sun Sep  6 08:00:10 EDT 2026", "licweekzipdata", "",
                 "EN|208|F208||K8HHH|L\r\n");  // broken for good
  write_licences(dir.path + "/daily", daily, "Tue Sep  8 08:00:10 EDT 2026", "licdayzipdata");
  write_licences(dir.path + "/wed", wednesday, "Thu Sep 10 08:00:10 EDT 2026", "licdayzipdata");
  make_zip(dir.path + "/full", dir.path + "/l_amat.zip", {"HD.dat", "AM.dat", "EN.dat", "counts"});
  make_zip(dir.path + "/daily", dir.path + "/l_am_mon.zip",
           {"counts", "AM.dat", "EN.dat", "HD.dat"});
  make_zip(dir.path + "/wed", dir.path + "/l_am_wed.zip", {"counts", "AM.dat", "EN.dat", "HD.dat"});
  // A day without changes: the authority's zip of 160 bytes, its counts
  // member alone, stored.
  write_file(dir.path + "/quiet/counts", "File Creation Date: Wed Sep  9 08:00:10 EDT 2026\r\n");
  make_zip(dir.path + "/quiet", dir.path + "/l_am_tue.zip", {"-0", "counts"});
  ASSERT_EQ(std::filesystem::file_size(dir.path + "/l_am_tue.zip"), 160u);

  // A new installation, the two zips, and the program run from the
  // installation's directory (a copy with no configuration beside it).
  const std::string root = dir.path + "/calls";
  ASSERT_EQ(run_book_tool({"init", root, "--call", "W9OWN", "--text-c", "Shack"}).status, 0);
  const RunResult imported =
      run_book_tool({"import-uls", dir.path + "/l_amat.zip", dir.path + "/l_am_mon.zip",
                     dir.path + "/l_am_tue.zip", dir.path + "/l_am_wed.zip", root});
  ASSERT_EQ(imported.status, 0) << imported.err;
  for (const std::string& expected : {
           std::string("records joined from broken lines                                1"),
           std::string("daily files without changes                                     1"),
           "without changes: " + dir.path + "/l_am_tue.zip",
           std::string("licences judged at 2026-09-10, the date of the dump's counts member"),
       }) {
    EXPECT_NE(imported.err.find(expected), std::string::npos) << expected << "\n" << imported.err;
  }
  EXPECT_NE(imported.err.find("l_amat.zip:EN.dat:8: 6 fields, 19 needed (call K8HHH)"),
            std::string::npos) << imported.err;
  std::filesystem::create_directories(dir.path + "/bin");
  std::filesystem::copy_file(TALVEN_BINARY, dir.path + "/bin/talven");

  const std::string not_found = "Call not found in the callbook.\n";
  const std::string refers = "This call refers to another call:\n";
  // The book's text is in the system's encoding, as the import writes it
  // when none is asked for (UTF-8 on Linux).
  TextEncoder system(default_text_encoding());
  std::string muller;
  system.encode("\nK6FFF    GEN\nJOS\xc3\x89 M\xc3\x9cLLER \n6 STRA\xc3\x9f" "E\nK\xc3\x96LN, \n",
                muller);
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
      {"K6FFF", muller},
      // Wednesday's change, after a day without changes.
      {"K7GGG", "\nK7GGG    TECH\nGUS GRANT \n70 LATER RD\nBEND, OR 97701\n"},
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
  // (init writes ROOT as the system writes a path: on Windows with '\'.)
  const std::string written_root = std::filesystem::path(root).lexically_normal().string();
  EXPECT_NE(damaged.out.find(written_root + "/DXBOOKS\\UK.CBK: cannot be opened"),
            std::string::npos)
      << damaged.out;
}


// The licences are judged at the dump's own date, from its counts member,
// else at today's date as the caller gives it; an expiry before today is
// never written, whichever date judged the licence.
TEST(ImportUls, ExpiryJudgedAtTheDumpsDateOrToday) {
  RealSystem system;
  const struct {
    const char* counts_date;  // "": no counts member
    uint32_t today;
    const char* expiry;       // field 7 of the record; nullptr: left out
  } cases[] = {
      {"", 20260301, "26060"},  // expires today
      {"", 20260302, nullptr},  // expired yesterday: in the grace period
      {"Sun Feb  1 08:00:00 EST 2026", 20260305, ""},      // current then, past now
      {"Sun Mar  8 08:00:00 EDT 2026", 20260101, nullptr},  // the dump's date counts
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.counts_date) + " / " + std::to_string(c.today));
    TempDir dir;
    Licence licence(601, "K1EXP", "A", "EVA", "EXPIRY", "1 END RD", "SALEM", "OR", "97301", "G", "");
    licence.expiry = "03/01/2026";
    write_licences(dir.path + "/l_amat", {licence}, c.counts_date);
    UlsImport imported;
    std::string error;
    UlsReadOptions options;
    options.today = c.today;
    ASSERT_TRUE(read_uls_dump(system, {dir.path + "/l_amat"}, options, imported, &error)) << error;
    EXPECT_EQ(imported.stats.expired, c.expiry ? 0 : 1);
    ASSERT_EQ(imported.lines.size(), c.expiry ? 1u : 0u);
    if (c.expiry) {
      EXPECT_EQ(get_field(imported.lines.text(0).c_str(), 7, 80), c.expiry);
    }
  }
}

// The sources are judged by their names and counts members before any is
// read in full: the full dump first, then the daily files since it, oldest
// first.  Anything else is refused by name, with the right order where
// there is one, and nothing is written.
TEST(ImportUls, TheOrderOfTheSources) {
  TempDir dir;
  const std::vector<Licence> licences = {
      {701, "K1ORD", "A", "ORA", "ORDER", "1 FIRST ST", "SALEM", "OR", "97301", "E", ""}};
  const auto dump = [&](const std::string& name, const std::string& made,
                        const std::string& folder) {
    write_licences(dir.path + "/" + name, licences, made, folder);
    return dir.path + "/" + name;
  };
  const std::string full = dump("l_amat", "Sun Sep  6 08:00:10 EDT 2026", "licweekzipdata");
  const std::string mon = dump("l_am_mon", "Tue Sep  8 08:00:10 EDT 2026", "licdayzipdata");
  const std::string tue = dump("l_am_tue", "Wed Sep  9 08:00:10 EDT 2026", "licdayzipdata");
  const std::string sat = dump("l_am_sat", "Sun Sep  6 07:59:00 EDT 2026", "licdayzipdata");
  // Judged by the counts member alone, and without one.
  const std::string weekly = dump("weekly", "Sun Sep  6 08:00:10 EDT 2026", "licweekzipdata");
  const std::string plain = dump("plain", "", "");
  // A name and a counts member that disagree.
  const std::string renamed = dump("renamed/l_amat", "Tue Sep  8 08:00:10 EDT 2026",
                                   "licdayzipdata");
  const std::string twice = dump("again/l_amat", "Sun Aug 30 08:00:10 EDT 2026",
                                 "licweekzipdata");

  Installation install;
  install_books(install);
  ASSERT_EQ(run_book_tool({"import-uls", full, mon, tue, install.root}).status, 0);
  ASSERT_EQ(run_book_tool({"import-uls", weekly, mon, install.root}).status, 0);
  const std::map<std::string, std::string> before = snapshot_files(install.root);
  const struct {
    std::vector<std::string> sources;
    std::string message;
  } refused[] = {
      {{mon, full}, mon + " is a daily file and cannot come first; give the full dump first and "
                          "then the daily files since it, oldest first: " + full + " " + mon},
      {{mon}, mon + " is a daily file, which holds only one day's changes: the full dump "
                    "(l_amat.zip) comes first"},
      {{full, tue, mon}, mon + " was made 2026-09-08 08:00:10, not after " + tue +
                             " (2026-09-09 08:00:10); give the full dump first and then the "
                             "daily files since it, oldest first: " + full + " " + mon + " " + tue},
      {{full, sat, mon}, sat + " was made 2026-09-06 07:59:00, not after the full dump " + full +
                             " (2026-09-06 08:00:10): its changes are in the full dump already"},
      {{full, twice}, twice + " is a full dump too, after " + full},
      {{plain}, plain + ": neither its name nor a counts member in it tells whether it is the "
                        "full dump or a daily file"},
      {{renamed}, renamed + ": named as the full dump, but its counts member lists the files of "
                            "a daily file"},
  };
  for (const auto& c : refused) {
    std::vector<std::string> args = {"import-uls"};
    args.insert(args.end(), c.sources.begin(), c.sources.end());
    args.push_back(install.root);
    SCOPED_TRACE(c.message);
    const RunResult run = run_book_tool(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // Judged before any file is read: no count of what was read.
    EXPECT_EQ(run.err.find("licences read"), std::string::npos) << run.err;
    EXPECT_EQ(snapshot_files(install.root), before);
  }

  // What the names and counts members alone tell, as an update reads them
  // to choose its daily files.
  RealSystem system;
  const struct {
    std::string path;
    DumpKind by_name;
    DumpKind by_counts;
    uint64_t made;
  } facts[] = {
      {full, DumpKind::kFull, DumpKind::kFull, 20260906080010},
      {sat, DumpKind::kDaily, DumpKind::kDaily, 20260906075900},
      {weekly, DumpKind::kUnknown, DumpKind::kFull, 20260906080010},
      {plain, DumpKind::kUnknown, DumpKind::kUnknown, 0},
      {renamed, DumpKind::kFull, DumpKind::kDaily, 20260908080010},
  };
  for (const auto& c : facts) {
    std::string error;
    const std::optional<SourceFacts> read = read_source_facts(system, c.path, {}, &error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->path, c.path);
    EXPECT_EQ(read->by_name, c.by_name) << c.path;
    EXPECT_EQ(read->by_counts, c.by_counts) << c.path;
    EXPECT_EQ(read->made, c.made) << c.path;
  }
  std::string error;
  EXPECT_FALSE(read_source_facts(system, dir.path + "/none", {}, &error));
  EXPECT_NE(error.find("does not exist"), std::string::npos) << error;

  // The zips as downloaded, in the order of the example.
  if (!zip_support()) return;
  make_zip(full, dir.path + "/l_amat.zip", {"HD.dat", "AM.dat", "EN.dat", "counts"});
  make_zip(mon, dir.path + "/l_am_mon.zip", {"HD.dat", "AM.dat", "EN.dat", "counts"});
  const RunResult zips = run_book_tool(
      {"import-uls", dir.path + "/l_am_mon.zip", dir.path + "/l_amat.zip", install.root});
  EXPECT_EQ(zips.status, 1);
  EXPECT_NE(zips.err.find("l_am_mon.zip is a daily file and cannot come first"),
            std::string::npos) << zips.err;
  EXPECT_EQ(snapshot_files(install.root), before);
}

// The book's lines by call, as the installation at `root` holds them.
std::map<std::string, std::string> book_lines(const std::string& root) {
  std::map<std::string, std::string> lines;
  const std::string book = read_file(root + "/CALLBK/CALLBKC.DAT");
  for (size_t at = 0; at < book.size();) {
    const size_t end = book.find('\n', at);
    const std::string line = book.substr(at, end - at);
    std::string call;
    for (char c : line.substr(0, 6)) {
      if (c != ' ') call += c;
    }
    lines[call] = line;
    at = end + 1;
  }
  return lines;
}

// The files as the authority publishes them, each quirk in its layout: a
// contact's EN row before the licensee's own and a transferee contact's
// after it, Windows-1252 letters, a PO box instead of a street, values
// broken by CR CR LF (once; twice with an empty line between; in three
// fields of one record), status A in the grace period after the expiry,
// and an expiry that has passed since the dump's date.
TEST(ImportUls, TheFilesAsPublished) {
  TempDir dir;
  const std::string dump = dir.path + "/l_amat";
  std::vector<Licence> licences = {
      {301, "K1ENT", "A", "PAT", "PUBLIC", "5 HOME RD", "SALEM", "OR", "97301", "E", ""},
      {302, "K2MUN", "A", "JOS\xc9", "MU\xd1OZ", "12 CALLE DE LA PE\xd1" "A", "CA\xd1ON CITY", "CO",
       "81212", "G", ""},
      {303, "K3BOX", "A", "BOB", "O\x92" "BRIEN", "", "NOME", "AK", "99762", "T", ""},
      {304, "K4BRK", "A", "ANN", "BROKEN", "9725 MAIN ST\r\r\nAPT 4", "SALEM", "OR", "97301", "G",
       ""},
      {305, "K5TWO", "A", "TIM", "TWICE", "77 LONG RD\r\r\n\r\r\nUNIT 9", "SALEM", "OR", "97301",
       "G", ""},
      {306, "K6TRE", "A", "EVE", "THREE\r\r\nBREAKS", "8 SHORT\r\r\nWAY", "SALEM", "OR", "97301",
       "E", ""},
      {307, "K7OLD", "A", "OLD", "GRACE", "1 PAST RD", "SALEM", "OR", "97301", "G", ""},
      {308, "K8NOW", "A", "NEW", "LATE", "2 PAST RD", "SALEM", "OR", "97301", "G", ""},
  };
  licences[2].po_box = "1332";
  licences[6].expiry = "08/01/2026";  // before the dump's date
  licences[7].expiry = "09/07/2026";  // after the dump's date, long before today
  Licence contact = licences[0], transferee = licences[0];
  contact.type = "CL";
  contact.first = "AL";
  contact.last = "AGENT";
  contact.street = "1 AGENT PLAZA";
  transferee.type = "CE";
  transferee.last = "OTHER";
  write_licences(dump, licences, "Sun Sep  6 08:00:10 EDT 2026", "licweekzipdata", contact.en(),
                 transferee.en());

  Installation install;
  install_books(install);
  const RunResult run =
      run_book_tool({"import-uls", dump, install.root, "--text-encoding", "utf-8"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::map<std::string, std::string> book = book_lines(install.root);
  EXPECT_EQ(book.size(), 7u);
  const struct {
    const char* call;
    std::string line;
  } cases[] = {
      {"K1ENT", "K 1ENT,PUBLIC,,PAT,,,20015,35015,5 HOME RD,SALEM,OR,97301,EXTRA,,"},
      {"K2MUN", "K 2MUN,MU\xc3\x91OZ,,JOS\xc3\x89,,,20015,35015,12 CALLE DE LA PE\xc3\x91"
                "A,CA\xc3\x91ON CITY,CO,81212,GEN,,"},
      {"K3BOX", "K 3BOX,O\xe2\x80\x99" "BRIEN,,BOB,,,20015,35015,PO BOX 1332,NOME,AK,99762,TECH,,"},
      {"K4BRK", "K 4BRK,BROKEN,,ANN,,,20015,35015,9725 MAIN ST APT 4,SALEM,OR,97301,GEN,,"},
      {"K5TWO", "K 5TWO,TWICE,,TIM,,,20015,35015,77 LONG RD UNIT 9,SALEM,OR,97301,GEN,,"},
      {"K6TRE", "K 6TRE,THREE BREAKS,,EVE,,,20015,35015,8 SHORT WAY,SALEM,OR,97301,EXTRA,,"},
      // Kept, the dump calls it current; its expiry would print a century on.
      {"K8NOW", "K 8NOW,LATE,,NEW,,,20015,,2 PAST RD,SALEM,OR,97301,GEN,,"},
  };
  for (const auto& c : cases) EXPECT_EQ(book.count(c.call) ? book.at(c.call) : "", c.line);
  for (const std::string& expected : std::vector<std::string>{
           "skipped: expired, in the grace period                           1",
           "skipped: malformed lines (all files)                            0",
           "records joined from broken lines                                3",
           "EN rows of others than the licensee, skipped                    2",
           "  CL (licensee contact)                                         1",
           "  CE (transferee contact)                                       1",
           "  of them without the expiry, which is past                     1",
           "licences judged at 2026-09-06, the date of the dump's counts member",
       }) {
    EXPECT_NE(run.err.find(expected), std::string::npos) << expected << "\n" << run.err;
  }
  EXPECT_EQ(record_of(install, "K2MUN"),
            "\nK2MUN    GEN\nJOS\xc3\x89 MU\xc3\x91OZ \n12 CALLE DE LA PE\xc3\x91" "A\n"
            "CA\xc3\x91ON CITY, CO 81212\nLicensed: January 15, 2020\n"
            "Expires: January 15, 2035\n");
  EXPECT_EQ(record_of(install, "K7OLD"), "Call not found in the callbook.\n");
  EXPECT_EQ(record_of(install, "K8NOW").find("Expires"), std::string::npos);
}

// The book in the encoding a host program reads: the dump's Windows-1252
// letters written in the code page asked for, as their closest ASCII
// letters where it lacks them (counted), and printed by the program as
// the book holds them.
TEST(ImportUls, TheBookInTheEncodingAskedFor) {
  TempDir dir;
  const std::string dump = dir.path + "/l_amat";
  write_licences(dump,
                 {{302, "K2MUN", "A", "JOS\xc9", "MU\xd1OZ", "12 CALLE DE LA PE\xd1" "A",
                   "CA\xd1ON CITY", "CO", "81212", "G", ""},
                  {303, "K3BOX", "A", "BOB", "O\x92" "BRIEN", "9 MAIN ST", "NOME", "AK", "99762", "T",
                   ""}},
                 "Sun Sep  6 08:00:10 EDT 2026", "licweekzipdata");
  const struct {
    const char* encoding;
    std::string mun, box;  // the two records
    std::string shown;     // K2MUN as the program prints its name and street
    int64_t as_ascii;
  } cases[] = {
      {"windows-1252",
       "K 2MUN,MU\xd1OZ,,JOS\xc9,,,20015,35015,12 CALLE DE LA PE\xd1" "A,CA\xd1ON CITY,CO,81212,GEN,,",
       "K 3BOX,O\x92" "BRIEN,,BOB,,,20015,35015,9 MAIN ST,NOME,AK,99762,TECH,,",
       "\nJOS\xc9 MU\xd1OZ \n12 CALLE DE LA PE\xd1" "A\nCA\xd1ON CITY, CO 81212\n", 0},
      {"cp850",
       "K 2MUN,MU\xa5OZ,,JOS\x90,,,20015,35015,12 CALLE DE LA PE\xa5" "A,CA\xa5ON CITY,CO,81212,GEN,,",
       "K 3BOX,O'BRIEN,,BOB,,,20015,35015,9 MAIN ST,NOME,AK,99762,TECH,,",
       "\nJOS\x90 MU\xa5OZ \n12 CALLE DE LA PE\xa5" "A\nCA\xa5ON CITY, CO 81212\n", 1},
      {"ascii", "K 2MUN,MUNOZ,,JOSE,,,20015,35015,12 CALLE DE LA PENA,CANON CITY,CO,81212,GEN,,",
       "K 3BOX,O'BRIEN,,BOB,,,20015,35015,9 MAIN ST,NOME,AK,99762,TECH,,",
       "\nJOSE MUNOZ \n12 CALLE DE LA PENA\nCANON CITY, CO 81212\n", 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoding);
    Installation install;
    install_books(install);
    const RunResult run =
        run_book_tool({"import-uls", "--text-encoding", c.encoding, dump, install.root});
    ASSERT_EQ(run.status, 0) << run.err;
    std::map<std::string, std::string> book = book_lines(install.root);
    EXPECT_EQ(book["K2MUN"], c.mun);
    EXPECT_EQ(book["K3BOX"], c.box);
    for (const std::string& expected : {
             "characters the book's encoding lacks, as ASCII                  " +
                 std::to_string(c.as_ascii),
             std::string("characters the book's encoding lacks, as ?                      0"),
             std::string("book text in ") + c.encoding,
         }) {
      EXPECT_NE(run.err.find(expected), std::string::npos) << expected << "\n" << run.err;
    }
    EXPECT_NE(record_of(install, "K2MUN").find(c.shown), std::string::npos)
        << record_of(install, "K2MUN");
  }
}

// A byte-order mark before the first line of any of the three files (an
// editor saved the file again, as UTF-8) is no part of the first record:
// the first licence is read, and that file's text is taken as UTF-8.
TEST(ImportUls, AByteOrderMarkIsNoPartOfTheFirstRecord) {
  for (const char* marked : {"HD.dat", "AM.dat", "EN.dat"}) {
    SCOPED_TRACE(marked);
    const bool utf8 = std::string(marked) == "EN.dat";
    TempDir dir;
    const std::string dump = dir.path + "/l_amat";
    write_licences(dump, {{401, "K1BOM", "A", utf8 ? "REN\xc3\x89" : "REN\xc9", "LEFEVRE",
                           "1 FIRST ST", "SALEM", "OR", "97301", "E", ""},
                          {402, "K2BOM", "A", "ROSE", "SECOND", "2 FIRST ST", "SALEM", "OR",
                           "97301", "G", ""}});
    write_file(dump + "/" + marked, "\xEF\xBB\xBF" + read_file(dump + "/" + marked));
    Installation install;
    const RunResult run =
        run_book_tool({"import-uls", dump, install.root, "--text-encoding", "utf-8"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(book_lines(install.root)["K1BOM"],
              "K 1BOM,LEFEVRE,,REN\xc3\x89,,,20015,35015,1 FIRST ST,SALEM,OR,97301,EXTRA,,");
    EXPECT_NE(run.err.find("skipped: malformed lines (all files)                            0"),
              std::string::npos) << run.err;
  }
}

// A daily file that holds no HD, AM or EN file (only its counts member, as
// on a day without changes), or empty ones, is applied as a day without
// changes; one that holds some of them but not all, or whose counts member
// gives lines of a file it lacks, writes nothing.
TEST(ImportUls, DailyFilesWithoutChanges) {
  TempDir dir;
  const std::vector<Licence> full = {
      {501, "K1DAY", "A", "DAN", "DAY", "1 WEEK RD", "SALEM", "OR", "97301", "E", ""}};
  write_licences(dir.path + "/l_amat", full, "Sun Sep  6 08:00:10 EDT 2026");
  // Files of blank lines alone, whose counts member gives their line feeds.
  for (const char* name : {"HD.dat", "AM.dat", "EN.dat"}) {
    write_file(dir.path + "/l_am_mon/" + name, std::string(3000, '\n'));
  }
  write_file(dir.path + "/l_am_mon/counts",
             "File Creation Date: Tue Sep  8 08:00:10 EDT 2026\r\n"
             "    3000 /home/pubacc/scripts/licdayzipdata/AM.dat\r\n"
             "    3000 /home/pubacc/scripts/licdayzipdata/EN.dat\r\n"
             "    3000 /home/pubacc/scripts/licdayzipdata/HD.dat\r\n"
             "    9000 total\r\n");
  write_file(dir.path + "/l_am_tue/counts", "File Creation Date: Wed Sep  9 08:00:10 EDT 2026\r\n");
  // A counts member that lists the three files with no lines, none of them
  // there: it promises nothing that is missing.
  write_file(dir.path + "/l_am_fri/counts",
             "File Creation Date: Sat Sep 12 08:00:10 EDT 2026\r\n"
             "       0 /home/pubacc/scripts/licdayzipdata/AM.dat\r\n"
             "       0 /home/pubacc/scripts/licdayzipdata/EN.dat\r\n"
             "       0 /home/pubacc/scripts/licdayzipdata/HD.dat\r\n"
             "       0 total\r\n");
  write_file(dir.path + "/l_am_wed/HD.dat", full[0].hd());
  write_file(dir.path + "/l_am_thu/counts", "File Creation Date: Fri Sep 11 08:00:10 EDT 2026\r\n"
                                            "       1 /home/pubacc/scripts/licdayzipdata/HD.dat\r\n");
  Installation install;
  const RunResult quiet = run_book_tool(
      {"import-uls", dir.path + "/l_amat", dir.path + "/l_am_mon", dir.path + "/l_am_tue",
       dir.path + "/l_am_fri", install.root});
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  for (const std::string& expected : {
           std::string("daily files without changes                                     3"),
           "without changes: " + dir.path + "/l_am_mon",
           "without changes: " + dir.path + "/l_am_tue",
           "without changes: " + dir.path + "/l_am_fri",
           std::string("records written                                                 1"),
       }) {
    EXPECT_NE(quiet.err.find(expected), std::string::npos) << expected << "\n" << quiet.err;
  }
  const std::map<std::string, std::string> before = snapshot_files(install.root);
  const struct {
    const char* daily;
    std::string message;
  } refused[] = {
      {"l_am_wed", "l_am_wed: no AM.dat in the directory (a daily file holds HD.dat, AM.dat and "
                   "EN.dat, or none of them on a day without changes"},
      // (The directory given, then the name as the system joins it.)
      {"l_am_thu", std::string("l_am_thu") + talven::testing::kDirSeparator +
                       "HD.dat: not there, but the counts member gives it 1 line"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.daily);
    const RunResult run =
        run_book_tool({"import-uls", dir.path + "/l_amat", dir.path + "/" + c.daily, install.root});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(snapshot_files(install.root), before);
  }
}

// The outcome of the import as the command line and update get it: a
// source that cannot be read is refused before anything is counted; a
// dump past a floor is refused with its counts and without a way past; a
// sound one is written.
TEST(ImportUls, TheOutcomeTellsARefusalFromWhatWasWritten) {
  RealSystem system;
  TempDir dir;
  const std::string root = dir.path + "/root";
  std::filesystem::create_directories(root);
  write_dump(dir.path + "/l_amat");
  for (const char* file : {"HD.dat", "AM.dat", "EN.dat"}) {
    write_file(dir.path + "/bad/l_amat/" + file, std::string(file).substr(0, 2) + "|x|broken\n");
  }
  const Outcome missing = import_uls(system, {{dir.path + "/none"}, root, {}, kToday});
  ASSERT_EQ(missing.refusals.size(), 1u);
  EXPECT_EQ(missing.refusals[0].kind, Refusal::Kind::kSource);
  EXPECT_TRUE(missing.counts.empty());

  const Outcome bad = import_uls(system, {{dir.path + "/bad/l_amat"}, root, {}, kToday});
  ASSERT_FALSE(bad.refusals.empty());
  for (const Refusal& refusal : bad.refusals) {
    EXPECT_EQ(refusal.kind, Refusal::Kind::kMalformed) << refusal.message;
    EXPECT_EQ(refusal.override, Override::kNone);
  }
  EXPECT_FALSE(bad.counts.empty());
  EXPECT_EQ(bad.skipped.count, 3);
  EXPECT_FALSE(std::filesystem::exists(root + "/CALLBK"));

  const Outcome good = import_uls(system, {{dir.path + "/l_amat"}, root, {}, kToday});
  EXPECT_TRUE(good.ok());
  EXPECT_EQ(good.written, (std::vector<std::string>{root + "/CALLBK/CALLBKC.DAT",
                                                    root + "/CALLBK/CALLBKC.IDX"}));
  EXPECT_EQ(std::string(good.skipped_what), "malformed");
  EXPECT_GT(good.block_size, 0);
}

}  // namespace
}  // namespace talven::tools
