// Values as book fields and lines that fit the book: commas and control
// bytes never reach a field, and a value or a line is cut where the
// display can lose text, at a character boundary, never in its call or
// dates.
#include "records/record_fields.h"

#include <gtest/gtest.h>

#include <string>

namespace talven::tools {
namespace {

TEST(RecordFields, ValuesAsTheBookHoldsThem) {
  const std::string a78(78, 'a'), a79(79, 'a');
  const struct {
    std::string text;
    std::string value;
  } cases[] = {
      {"SMITH, JOHN", "SMITH JOHN"},
      {"123 MAIN ST,APT 4", "123 MAIN ST APT 4"},
      {"A ,B", "A B"},
      {"  PADDED  ", "PADDED"},
      {"TAB\tAND\x7f" "DEL", "TAB AND DEL"},
      {std::string("NUL\0X", 5), "NUL X"},
      {",,", ""},
      {"  Côté-Lévesque ", "Côté-Lévesque"},
      {"12, rue Saint-Jérôme", "12 rue Saint-Jérôme"},
      // Cut to the display's width, and the space the cut leaves dropped.
      {std::string(79, 'A') + " B", std::string(79, 'A')},
      {std::string(100, 'N'), std::string(kFieldWidth, 'N')},
      // The width counts bytes; é is two: 78 + 2 fit the 80 the display
      // shows, 79 + 2 do not.
      {a78 + "é" + "z", a78 + "é"},
      {a79 + "é", a79},
      {a79 + "€", a79},                      // three bytes
      {a78 + "\xF0\x9F\x93\xBB", a78},       // four bytes
      {a78 + " é", a78},                     // the space before the cut goes too
  };
  for (const auto& c : cases) EXPECT_EQ(book_value(c.text), c.value) << c.text;

  const struct {
    std::string text;
    std::string kept;
  } ends[] = {
      {"abc", "abc"},         {"ab\xC3\xA9", "ab\xC3\xA9"}, {"ab\xC3", "ab"},
      {"ab\xE2\x82", "ab"},   {"ab\xE2\x82\xAC", "ab\xE2\x82\xAC"},
      {"ab\xF0\x9F\x93", "ab"}, {"\xA9\xA9", "\xA9\xA9"},   {"", ""},
  };
  for (const auto& c : ends) {
    std::string text = c.text;
    drop_cut_character(text);
    EXPECT_EQ(text, c.kept) << c.text;
  }

  for (std::string text : {"\xEF\xBB\xBFHD|1", "HD|1", "\xEF\xBBHD|1"}) {
    std::string_view view = text;
    const bool had = drop_byte_order_mark(view);
    EXPECT_EQ(had, text.size() == 7) << text;
    EXPECT_EQ(view, had ? "HD|1" : text) << text;
  }
}

// In a code page a value is cut in its own bytes, one a character: a
// letter the UTF-8 width would have cut stays, and a last é is no cut
// letter (the fault that made "Sauvé" "Sauv").
TEST(RecordFields, ValuesInACodePageAreCutInItsBytes) {
  std::string e80;
  for (int i = 0; i < 80; ++i) e80 += "é";
  const struct {
    TextEncoding encoding;
    std::string text;
    std::string value;
  } cases[] = {
      {TextEncoding::kWindows1252, "Sauvé", "Sauv\xE9"},
      {TextEncoding::kWindows1252, " Côté, Lévesque ", "C\xF4t\xE9 L\xE9vesque"},
      {TextEncoding::kWindows1252, e80 + "é", std::string(80, '\xE9')},
      {TextEncoding::kUtf8, e80, e80.substr(0, 80)},
      {TextEncoding::kCp850, "Zoë\tØ", "Zo\x89 \x9D"},
      // ß becomes two letters before the cut: the value keeps 80 bytes.
      {TextEncoding::kAscii, std::string(79, 'A') + "ß", std::string(79, 'A') + "s"},
      {TextEncoding::kAscii, "Łódź", "Lodz"},
  };
  for (const auto& c : cases) {
    TextEncoder encoder(c.encoding);
    EXPECT_EQ(book_value(c.text, encoder), c.value) << c.text;
  }

  RecordFields f;
  f[0] = "VE2ABC";
  for (size_t i = 1; i <= 4; ++i) f[i] = std::string(63, 'x') + "\xE9";
  fit_line(f, TextEncoding::kWindows1252);
  // 6 + 4 * 64 + 14 commas = 276 bytes cut to 254, a byte at a time.
  EXPECT_EQ(join_fields(f).size(), static_cast<size_t>(kMaxLineWithFeed) - 1);
  for (size_t i = 1; i <= 4; ++i) EXPECT_EQ(f[i].find('\xE9'), std::string::npos) << i;
  RecordFields kept;
  kept[0] = "VE2ABC";
  kept[1] = "Sauv\xE9";
  fit_line(kept, TextEncoding::kWindows1252);
  EXPECT_EQ(kept[1], "Sauv\xE9");
}

TEST(RecordFields, LinesAreCutToFitTheBook) {
  RecordFields f;
  f[0] = "K 3ABC";
  f[1] = std::string(80, 'N');
  f[6] = "20015";
  f[7] = "45015";
  f[8] = std::string(79, 'S') + "T";
  f[9] = std::string(74, 'C') + " " + std::string(5, 'D');
  fit_line(f);
  // 270 characters cut to 254 (255 with the line feed): the three longest
  // fields lose their ends by turns, 6, 5 and 5 characters; the call and
  // the dates stay whole, and the space a cut leaves at an end goes too.
  EXPECT_EQ(join_fields(f), "K 3ABC," + std::string(74, 'N') + ",,,,,20015,45015," +
                                std::string(75, 'S') + "," + std::string(74, 'C') + ",,,,,");

  RecordFields short_line;
  short_line[0] = "W1AW";
  short_line[1] = "HILLTOP RADIO CLUB";
  fit_line(short_line);
  EXPECT_EQ(join_fields(short_line), "W1AW,HILLTOP RADIO CLUB,,,,,,,,,,,,,");

  // Fields of two-byte letters lose whole letters: the line just fits,
  // and no field ends in half of one.
  RecordFields letters;
  letters[0] = "K 3ABC";
  std::string e40;
  for (int i = 0; i < 40; ++i) e40 += "é";
  for (size_t i : {1, 3, 8, 9}) letters[i] = e40;
  fit_line(letters);
  const std::string line = join_fields(letters);
  EXPECT_EQ(line.size(), static_cast<size_t>(kMaxLineWithFeed) - 1) << line;
  for (size_t i : {1, 3, 8, 9}) {
    EXPECT_EQ(letters[i].size() % 2, 0u) << i;
    EXPECT_TRUE(letters[i].starts_with("é")) << i;
  }
}

}  // namespace
}  // namespace talven::tools
