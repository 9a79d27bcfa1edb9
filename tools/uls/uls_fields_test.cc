// The dump's fields as the import reads them and a record holds them:
// dates of the calendar only, system identifiers of up to 18 digits, the
// fields of a line counted past the ones kept; dates, ZIP codes, classes,
// the street line; Windows-1252 text in UTF-8; the counts member and its
// date; the kinds of source and the entity types.
#include "uls/uls_fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace talven::tools {
namespace {

TEST(UlsFields, DumpDatesAreDaysOfTheCalendar) {
  const struct {
    const char* text;
    std::optional<uint32_t> date;
  } cases[] = {
      // February 29 by the calendar's rule on the whole year.
      {"02/29/2024", 20240229}, {"02/29/2023", std::nullopt},
      {"02/29/2000", 20000229}, {"02/29/1600", 16000229},
      {"02/29/1900", std::nullopt}, {"02/29/2100", std::nullopt},
      {"02/28/1900", 19000228}, {"02/30/2024", std::nullopt},
      // The months of 30 and 31 days.
      {"01/31/2020", 20200131}, {"04/30/2020", 20200430}, {"04/31/2020", std::nullopt},
      {"06/31/2020", std::nullopt}, {"09/31/2020", std::nullopt},
      {"11/31/2020", std::nullopt}, {"12/31/2020", 20201231},
      // No month, day or year 0, nothing but MM/DD/YYYY.
      {"00/10/2020", std::nullopt}, {"13/10/2020", std::nullopt},
      {"01/00/2020", std::nullopt}, {"01/01/0000", std::nullopt}, {"01/01/0001", 10101},
      {"1/15/2020", std::nullopt}, {"01/15/20", std::nullopt}, {"01-15-2020", std::nullopt},
      {" 1/15/2020", std::nullopt}, {"01/15/2020 ", std::nullopt}, {"0a/15/2020", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_dump_date(c.text), c.date) << c.text;
}

TEST(UlsFields, SystemIdentifiersAreUpToEighteenDigits) {
  const struct {
    const char* text;
    std::optional<uint64_t> id;
  } cases[] = {
      {"1234567", 1234567},
      {" 42 ", 42},
      {"000", 0},
      {"999999999999999999", 999999999999999999u},
      {"1000000000000000000", std::nullopt},  // 19 digits
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {"12 34", std::nullopt},
      {"1e5", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_system_id(c.text), c.id) << c.text;
}

TEST(UlsFields, LinesAreSplitAtEveryBar) {
  const struct {
    std::string line;
    size_t count;
    size_t position;  // of `field`
    const char* field;
  } cases[] = {
      {"", 1, 1, ""},
      {"HD|123|", 3, 2, "123"},
      {"HD||x", 3, 2, ""},
      {"|", 2, 2, ""},
      // Fields past the 20 kept are counted, and read as empty.
      {std::string(24, '|') + "LAST", 25, 21, ""},
      {"1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18|19|20|21", 21, 20, "20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const Fields fields = split_fields(c.line);
    EXPECT_EQ(fields.count, c.count);
    EXPECT_EQ(fields.at(c.position), c.field);
    EXPECT_EQ(fields.at(0), "");
  }
}

// Dates as the record holds them and the program reads them back: the day
// of the year counted with the program's leap rule on the two-digit year.
TEST(UlsFields, DatesZipsAndClasses) {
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

TEST(UlsFields, KindsOfSourceByName) {
  const struct {
    const char* path;
    DumpKind kind;
  } cases[] = {
      {"l_amat.zip", DumpKind::kFull},         {"/tmp/dl/L_AMAT.ZIP", DumpKind::kFull},
      {"/tmp/unpacked/l_amat/", DumpKind::kFull}, {"l_am_mon.zip", DumpKind::kDaily},
      {"cache/l_am_sun.zip", DumpKind::kDaily}, {"l_am_Thu", DumpKind::kDaily},
      {"l_am_xyz.zip", DumpKind::kUnknown},     {"l_amat(1).zip", DumpKind::kUnknown},
      {"dump", DumpKind::kUnknown},             {"l_gmrs.zip", DumpKind::kUnknown},
  };
  for (const auto& c : cases) EXPECT_EQ(dump_kind_of_name(c.path), c.kind) << c.path;
}

TEST(UlsFields, StreetLinesAndEntityTypes) {
  TextEncoder utf8;
  EXPECT_EQ(street_line("9725 MAIN ST", "1332", utf8), "9725 MAIN ST");
  EXPECT_EQ(street_line("", "1332", utf8), "PO BOX 1332");
  EXPECT_EQ(street_line("  ", " 77 ", utf8), "PO BOX 77");
  EXPECT_EQ(street_line("", "", utf8), "");
  EXPECT_EQ(kOtherEntityTypes[other_entity_index(" CL ")].what, std::string("licensee contact"));
  EXPECT_EQ(kOtherEntityTypes[other_entity_index("R")].what, std::string("assignor or transferor"));
  EXPECT_EQ(other_entity_index("XX"), kOtherEntityTypes.size() - 1);
  EXPECT_EQ(other_entity_index(""), kOtherEntityTypes.size() - 1);
}

TEST(UlsFields, TextBecomesUtf8) {
  const struct {
    DumpText encoding;
    std::string text;
    std::string utf8;
  } cases[] = {
      {DumpText::kWindows1252, "MU\xD1OZ", "MU\xC3\x91OZ"},                 // Ñ
      {DumpText::kWindows1252, "O\x92" "BRIEN", "O\xE2\x80\x99" "BRIEN"},  // ’
      {DumpText::kWindows1252, "\x93Q\x94 \x96 \x80", "\xE2\x80\x9CQ\xE2\x80\x9D \xE2\x80\x93 \xE2\x82\xAC"},
      {DumpText::kWindows1252, "\xA7 \xFF \xA0", "\xC2\xA7 \xC3\xBF \xC2\xA0"},
      // The five bytes Windows-1252 leaves undefined.
      {DumpText::kWindows1252, "\x81\x8D\x8F\x90\x9D",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      // UTF-8 bytes of a file without the mark are Windows-1252 all the same.
      {DumpText::kWindows1252, "\xC3\x89", "\xC3\x83\xE2\x80\xB0"},
      {DumpText::kUtf8, "JOS\xC3\x89 \xE2\x82\xAC \xF0\x9F\x93\xBB", "JOS\xC3\x89 \xE2\x82\xAC \xF0\x9F\x93\xBB"},
      // Bytes of no whole sequence (cut short, overlong, a surrogate) are
      // read as Windows-1252.
      {DumpText::kUtf8, "A\xC3", "A\xC3\x83"},
      {DumpText::kUtf8, "\xC0\xAF", "\xC3\x80\xC2\xAF"},
      {DumpText::kUtf8, "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
  };
  std::string scratch;
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_text(c.text, c.encoding, scratch), c.utf8) << c.text;
  }
  // ASCII text is handed back as it is.
  const std::string ascii = "HD|1|K1ABC|A|" + std::string(100, 'X');
  EXPECT_EQ(utf8_text(ascii, DumpText::kWindows1252, scratch).data(), ascii.data());
}

TEST(UlsFields, TheCountsMember) {
  const struct {
    const char* line;
    uint64_t made;  // 0: none
  } dates[] = {
      {"File Creation Date: Wed Sep  2 08:00:10 EDT 2026", 20260902080010},
      {"File Creation Date: Sun Apr 26 05:31:21 EDT 2015\r", 20150426053121},
      {"File Creation Date: Thu Jan 15 23:59:60 EST 2026", 20260115235960},
      {"File Creation Date: Thu Jan 15 08:00:00 2026", 20260115080000},  // no zone
      {"File Creation Date: Mon Feb 30 08:00:00 EST 2026", 0},
      {"File Creation Date: Mon Foo 3 08:00:00 EST 2026", 0},
      {"File Creation Date: Mon Feb 3 24:00:00 EST 2026", 0},
      {"File Creation Date: Mon Feb 3 8:00 EST 2026", 0},
      {"File Creation Date: sometime last Tuesday", 0},
      {"   819 /home/pubacc/scripts/licdayzipdata/HD.dat", 0},
  };
  for (const auto& c : dates) {
    EXPECT_EQ(parse_creation_date(c.line).value_or(0), c.made) << c.line;
  }

  const DumpCounts daily = parse_dump_counts(
      "File Creation Date: Wed Sep  2 08:00:10 EDT 2026\r\n"
      "   819 /home/pubacc/scripts/licdayzipdata/AM.dat\r\n"
      "    91 /home/pubacc/scripts/licdayzipdata/CO.dat\r\n"
      "   818 /home/pubacc/scripts/licdayzipdata/EN.dat\r\n"
      "   817 /home/pubacc/scripts/licdayzipdata/HD.dat\r\n"
      "  2545 total\r\n");
  EXPECT_EQ(daily.date, 20260902u);
  EXPECT_EQ(daily.made, 20260902080010u);
  EXPECT_EQ(daily.folder, "/home/pubacc/scripts/licdayzipdata");
  EXPECT_EQ(daily.kind(), DumpKind::kDaily);
  EXPECT_EQ(daily.files.size(), 4u);
  EXPECT_EQ(daily.lines_of("hd.DAT").value_or(-1), 817);
  EXPECT_EQ(daily.lines_of("EN.dat").value_or(-1), 818);
  EXPECT_FALSE(daily.lines_of("total"));
  EXPECT_FALSE(daily.lines_of("LA.dat"));

  // A day without changes: the date alone.
  const DumpCounts quiet = parse_dump_counts("File Creation Date: Mon Sep  7 08:00:09 EDT 2026\r\n");
  EXPECT_EQ(quiet.date, 20260907u);
  EXPECT_TRUE(quiet.files.empty());
  EXPECT_EQ(quiet.kind(), DumpKind::kUnknown);
  EXPECT_EQ(parse_dump_counts("File Creation Date: Sun Sep  6 05:31:21 EDT 2026\r\n"
                              "  9420 /home/pubacc/scripts/licweekzipdata/HD.dat\r\n")
                .kind(),
            DumpKind::kFull);

  // Text of another shape gives neither a date nor files.
  const DumpCounts other = parse_dump_counts("something unexpected\nHD.dat has 12 lines\n");
  EXPECT_EQ(other.date, 0u);
  EXPECT_TRUE(other.files.empty());
}

}  // namespace
}  // namespace talven::tools
