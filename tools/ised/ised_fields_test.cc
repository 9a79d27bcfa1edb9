// The certificate list's fields as the Canada book holds them: calls,
// qualification codes, the header found by names, a row made into a
// record that fits a line at character boundaries.
#include "ised/ised_fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "format/book_limits.h"

namespace talven::tools {
namespace {

// True when `text` is whole UTF-8: no sequence cut short, none too long.
bool whole_utf8(const std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const size_t length =
        lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  return true;
}

TEST(IsedFields, CanadianCalls) {
  const struct {
    const char* value;
    std::optional<std::string> call;
  } cases[] = {
      {"VE3ABC", "VE3ABC"}, {" va2a ", "VA2A"},  {"VO1AB", "VO1AB"},   {"VY0XYZ", "VY0XYZ"},
      {"VE3ABCD", std::nullopt}, {"VC3ABC", std::nullopt}, {"W1AW", std::nullopt},
      {"VE3", std::nullopt},     {"VEA3AB", std::nullopt}, {"VE3AB1", std::nullopt},
      {"VE3 AB", std::nullopt},  {"", std::nullopt},       {"V\xC3\x89" "3AB", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(canadian_call(c.value), c.call) << c.value;
}

TEST(IsedFields, QualificationCodes) {
  const struct {
    Qualifications held;
    const char* code;
  } cases[] = {
      {{.basic = true}, "BASIC"},
      {{.basic = true, .morse_5 = true}, "BASIC+"},
      {{.basic = true, .morse_12 = true}, "BASIC+"},
      {{.honours = true}, "HONS"},
      {{.morse_5 = true, .morse_12 = true, .honours = true}, "HONS+"},
      {{.basic = true, .advanced = true}, "ADV"},
      {{.advanced = true, .honours = true}, "ADV"},
      {{.basic = true, .morse_5 = true, .advanced = true}, "ADV+"},
      {{}, "BASIC"},
  };
  for (const auto& c : cases) {
    const std::string code = qualification_code(c.held);
    EXPECT_EQ(code, c.code);
    EXPECT_LE(code.size(), static_cast<size_t>(kCallWidth));
  }
}

TEST(IsedFields, HeaderColumnsAreFoundByName) {
  // Another order, names in capitals and padded, a mark before the first
  // name and a column the import does not read.
  std::string header = "\xEF\xBB\xBF";
  std::vector<size_t> expected(kIsedColumnCount);
  for (size_t i = 0; i < kIsedColumnCount; ++i) {
    const size_t column = kIsedColumnCount - 1 - i;
    header += std::string(i == 0 ? "" : ";") + " " + kIsedColumnNames[column];
    expected[column] = i;
  }
  header += ";REMARKS";
  for (char& c : header) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  std::string error;
  const std::optional<IsedLayout> layout = read_list_header(header, &error);
  ASSERT_TRUE(layout) << error;
  EXPECT_EQ(layout->field_count, kIsedColumnCount + 1);
  EXPECT_EQ(std::vector<size_t>(layout->position.begin(), layout->position.end()), expected);

  EXPECT_FALSE(read_list_header("callsign;first_name;surname", &error));
  EXPECT_NE(error.find("no column address_line"), std::string::npos) << error;
}

// The fields of a row in the published column order.
std::vector<std::string> published_row() {
  return std::vector<std::string>(kIsedColumnCount);
}

TEST(IsedFields, RowsBecomeRecordsThatFitALine) {
  std::string error;
  std::string header;
  for (const char* name : kIsedColumnNames) header += std::string(header.empty() ? "" : ";") + name;
  const IsedLayout layout = *read_list_header(header, &error);
  auto record = [&](const std::vector<std::string>& values, bool* club,
                    TextEncoding encoding = TextEncoding::kUtf8) {
    const std::vector<std::string_view> row(values.begin(), values.end());
    TextEncoder encoder(encoding);
    return list_record(row, layout, "VE2XYZ", club, encoder);
  };
  auto at = [](std::vector<std::string>& row, IsedColumn column) -> std::string& {
    return row[static_cast<size_t>(column)];
  };

  // A person; a club's own name and address stand in for the trustee's.
  std::vector<std::string> person = published_row();
  at(person, IsedColumn::kFirstName) = " Zoë";
  at(person, IsedColumn::kSurname) = "Côté ";
  at(person, IsedColumn::kPostalCode) = "G9A 1B2";
  at(person, IsedColumn::kQualE) = "E";
  at(person, IsedColumn::kQualC) = "C";
  bool club = true;
  EXPECT_EQ(record(person, &club), "VE2XYZ,Côté,,Zoë,,,,,,,,G9A 1B2,HONS+,,");
  EXPECT_FALSE(club);

  std::vector<std::string> trustee = person;
  at(trustee, IsedColumn::kAddressLine) = "1 Trustee Rd";
  at(trustee, IsedColumn::kCity) = "Halifax";
  at(trustee, IsedColumn::kClubName) = "Club \"Les Îles\"";
  at(trustee, IsedColumn::kClubName2) = " de la Madeleine ";
  at(trustee, IsedColumn::kClubAddress) = "C.P. 55";
  at(trustee, IsedColumn::kClubCity) = "Cap-aux-Meules";
  at(trustee, IsedColumn::kClubProvince) = "QC";
  EXPECT_EQ(record(trustee, &club),
            "VE2XYZ,Club \"Les Îles\" de la Madeleine,,,,,,,C.P. 55,Cap-aux-Meules,QC,,HONS+,,");
  EXPECT_TRUE(club);

  // Six fields of 40 two-byte letters: cut to a line under 255 bytes, each
  // field at a character boundary.
  std::vector<std::string> crowded = published_row();
  std::string letters;
  for (int i = 0; i < 40; ++i) letters += "é";
  for (IsedColumn column : {IsedColumn::kFirstName, IsedColumn::kSurname, IsedColumn::kAddressLine,
                            IsedColumn::kCity, IsedColumn::kProvince, IsedColumn::kPostalCode}) {
    at(crowded, column) = "x" + letters;
  }
  at(crowded, IsedColumn::kQualD) = "D";
  const std::string line = record(crowded, &club);
  // With its line feed at most kMaxLineWithFeed bytes, and at most one
  // byte of a cut letter lost in each of the six fields.
  EXPECT_LE(line.size() + 1, static_cast<size_t>(kMaxLineWithFeed));
  EXPECT_GE(line.size() + 1, static_cast<size_t>(kMaxLineWithFeed) - 6);
  EXPECT_TRUE(line.starts_with("VE2XYZ,x")) << line;
  EXPECT_TRUE(line.ends_with(",ADV,,")) << line;
  EXPECT_TRUE(whole_utf8(line)) << line;

  // In Windows-1252 each é is one byte: the fields are cut in the book's
  // bytes, one at a time, to a line of exactly the longest length, and no
  // é at a field's end is taken for a cut letter.
  const std::string single = record(crowded, &club, TextEncoding::kWindows1252);
  EXPECT_EQ(single.size() + 1, static_cast<size_t>(kMaxLineWithFeed)) << single;
  EXPECT_TRUE(single.starts_with("VE2XYZ,x\xE9\xE9")) << single;
  EXPECT_TRUE(single.ends_with("\xE9,ADV,,")) << single;
}

}  // namespace
}  // namespace talven::tools
