// The synthetic certificate list: it reads back row for row, with exactly
// the refused rows it announces, into lines the book takes whole.
#include "synth/synthetic_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "format/book_limits.h"
#include "format/record.h"
#include "ised/import_ised.h"
#include "testing/installation.h"
#include "system/real_system.h"

namespace talven::tools {
namespace {

using talven::testing::read_file;
using talven::testing::run_book_tool;
using talven::testing::TempDir;

TEST(SyntheticList, ReadsBackWithItsRefusedRows) {
  RealSystem system;
  TempDir dir;
  const std::string path = dir.path + "/amateur_delim.txt";
  // Three refused rows: after the 2,000th, 4,000th and 6,000th certificate.
  const int64_t n = 6000;
  ASSERT_EQ(run_book_tool({"import-ised", "--write-synthetic-list", path, std::to_string(n)})
                .status, 0);
  const std::string text = read_file(path);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), n + 4);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), n + 4);
  // The same count writes the same bytes.
  ASSERT_EQ(run_book_tool({"import-ised", "--write-synthetic-list", path + ".2",
                           std::to_string(n)}).status, 0);
  EXPECT_TRUE(read_file(path + ".2") == text);

  IsedImport imported;
  std::string error;
  ASSERT_TRUE(read_ised_list(system, path, TextEncoding::kUtf8, imported, &error, false)) << error;
  const IsedStats& s = imported.stats;
  EXPECT_EQ(s.list.lines, n + 3);
  EXPECT_EQ(s.records_written, n);
  EXPECT_EQ(s.wrong_field_count, 1);
  EXPECT_EQ(s.not_canadian, 1);
  EXPECT_EQ(s.given_twice, 1);
  EXPECT_EQ(s.list.malformed, 3);
  EXPECT_EQ(s.refused.count, 3);
  // Well formed: the header's field count and a Canadian call.
  EXPECT_EQ(s.list.lines - s.wrong_field_count - s.not_canadian, n + 1);
  // About one row in 29 is a club.
  EXPECT_GT(s.clubs, n / 35);
  EXPECT_LT(s.clubs, n / 25);

  // Every line fits the book, each call once; clubs have no first name,
  // some rows no street, no province, or a name cut to the display's width.
  std::set<std::string> calls;
  int without_street = 0, without_province = 0, cut = 0, accented = 0;
  for (const RecordLine& line : imported.lines) {
    const char* text_of = line.text.c_str();
    EXPECT_LE(line.text.size() + 1, static_cast<size_t>(kMaxLineWithFeed)) << line.text;
    EXPECT_TRUE(calls.insert(get_field(text_of, 0, 80)).second) << line.text;
    if (get_field(text_of, 8, 80).empty()) ++without_street;
    if (get_field(text_of, 10, 80).empty()) ++without_province;
    if (get_field(text_of, 1, 200).size() > 70) ++cut;
    if (line.text.find("\xC3") != std::string::npos) ++accented;
    EXPECT_LE(get_field(text_of, 1, 200).size(), static_cast<size_t>(kFieldWidth)) << line.text;
  }
  EXPECT_GT(without_street, n / 6);
  EXPECT_GT(without_province, n / 50);
  EXPECT_GT(cut, 0);
  EXPECT_GT(accented, n / 2);
}

TEST(SyntheticList, RefusesACountOutOfRange) {
  TempDir dir;
  for (const char* count : {"0", "700001", "x"}) {
    EXPECT_EQ(run_book_tool({"import-ised", "--write-synthetic-list", dir.path + "/l", count})
                  .status, 2) << count;
  }
  EXPECT_EQ(run_book_tool({"import-ised", "--write-synthetic-list", dir.path + "/l"}).status, 2);
}

}  // namespace
}  // namespace talven::tools
