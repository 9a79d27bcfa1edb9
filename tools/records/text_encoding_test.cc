// The book's encodings: the code page tables hold the characters the code
// pages define at their known places, every character a code page has is
// written as its own byte, and what it lacks becomes its closest ASCII
// letters or '?', counted; the published text decodes to whole UTF-8.
#include "records/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace talven::tools {
namespace {

TEST(TextEncoding, CodePagesHoldTheirCharactersAtTheirPlaces) {
  const struct {
    TextEncoding encoding;
    unsigned char byte;
    char32_t character;
  } points[] = {
      {TextEncoding::kWindows1252, 0x41, U'A'},    {TextEncoding::kWindows1252, 0x80, U'€'},
      {TextEncoding::kWindows1252, 0x8A, U'Š'},    {TextEncoding::kWindows1252, 0x92, U'’'},
      {TextEncoding::kWindows1252, 0x9F, U'Ÿ'},    {TextEncoding::kWindows1252, 0xA0, 0x00A0},
      {TextEncoding::kWindows1252, 0xD1, U'Ñ'},    {TextEncoding::kWindows1252, 0xE9, U'é'},
      {TextEncoding::kWindows1252, 0x81, 0xFFFD},  {TextEncoding::kWindows1252, 0x9D, 0xFFFD},
      {TextEncoding::kCp437, 0x80, U'Ç'},          {TextEncoding::kCp437, 0x82, U'é'},
      {TextEncoding::kCp437, 0x9B, U'¢'},          {TextEncoding::kCp437, 0xA5, U'Ñ'},
      {TextEncoding::kCp437, 0xB0, U'░'},          {TextEncoding::kCp437, 0xC9, U'╔'},
      {TextEncoding::kCp437, 0xE1, U'ß'},          {TextEncoding::kCp437, 0xE3, U'π'},
      {TextEncoding::kCp437, 0xFF, 0x00A0},        {TextEncoding::kCp850, 0x82, U'é'},
      {TextEncoding::kCp850, 0x9B, U'ø'},          {TextEncoding::kCp850, 0x9D, U'Ø'},
      {TextEncoding::kCp850, 0xB5, U'Á'},          {TextEncoding::kCp850, 0xD5, U'ı'},
      {TextEncoding::kCp850, 0xE1, U'ß'},          {TextEncoding::kCp850, 0xF5, U'§'},
      {TextEncoding::kAscii, 0x7E, U'~'},          {TextEncoding::kAscii, 0xE9, 0xFFFD},
  };
  for (const auto& p : points) {
    EXPECT_EQ(code_page_character(p.encoding, p.byte), p.character)
        << text_encoding_name(p.encoding) << " byte " << int{p.byte};
  }

  // Each byte a code page defines is written back as that byte: no two
  // bytes of a table stand for one character.
  for (TextEncoding encoding :
       {TextEncoding::kWindows1252, TextEncoding::kCp437, TextEncoding::kCp850}) {
    int defined = 0;
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
      std::string decoded;
      const std::string one(1, static_cast<char>(byte));
      const std::string_view text = decode_to_utf8(one, encoding, decoded);
      if (code_page_character(encoding, static_cast<unsigned char>(byte)) == 0xFFFD) continue;
      ++defined;
      TextEncoder encoder(encoding);
      std::string written;
      encoder.encode(text, written);
      EXPECT_EQ(written, one) << text_encoding_name(encoding) << " byte " << byte;
      EXPECT_EQ(encoder.tally().lacked(), 0);
    }
    EXPECT_EQ(defined, encoding == TextEncoding::kWindows1252 ? 123 : 128);
  }
}

// The bytes each encoding writes for é, ß, Ł, Ø, a character no code page
// has (中) and one beyond the Basic Multilingual Plane (an emoji).
TEST(TextEncoding, EachEncodingWritesItsOwnBytes) {
  const std::string text = "é ß Ł Ø 中 \xF0\x9F\x98\x80";
  const struct {
    TextEncoding encoding;
    std::string bytes;
    int64_t as_ascii, as_question;
  } cases[] = {
      {TextEncoding::kUtf8, text, 0, 0},
      {TextEncoding::kWindows1252, "\xE9 \xDF L \xD8 ? ?", 1, 2},
      {TextEncoding::kCp437, "\x82 \xE1 L O ? ?", 2, 2},
      {TextEncoding::kCp850, "\x82 \xE1 L \x9D ? ?", 1, 2},
      {TextEncoding::kAscii, "e ss L O ? ?", 4, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(text_encoding_name(c.encoding));
    TextEncoder encoder(c.encoding);
    std::string written = "x";
    encoder.encode(text, written);
    EXPECT_EQ(written, "x" + c.bytes);
    EXPECT_EQ(encoder.tally().as_ascii, c.as_ascii);
    EXPECT_EQ(encoder.tally().as_question, c.as_question);
    // ASCII is written as it is, and nothing counted.
    encoder.encode("PO BOX 7", written);
    EXPECT_EQ(written, "x" + c.bytes + "PO BOX 7");
    EXPECT_EQ(encoder.tally().lacked(), c.as_ascii + c.as_question);
  }

  const struct {
    char32_t c;
    const char* ascii;
  } letters[] = {
      {U'é', "e"},  {U'È', "E"},   {U'ß', "ss"}, {U'Ł', "L"},  {U'ł', "l"},   {U'Ø', "O"},
      {U'Æ', "AE"}, {U'œ', "oe"},  {U'Þ', "TH"}, {U'ı', "i"},  {U'Ș', "S"},   {U'ž', "z"},
      {U'’', "'"},  {U'“', "\""},  {U'–', "-"},  {U'…', "..."}, {0x00A0, " "}, {0x0301, ""},
      {U'×', nullptr}, {U'中', nullptr}, {0x1F600, nullptr},
  };
  for (const auto& l : letters) {
    const char* got = closest_ascii(l.c);
    if (l.ascii == nullptr) {
      EXPECT_EQ(got, nullptr) << uint32_t{l.c};
    } else {
      ASSERT_NE(got, nullptr) << uint32_t{l.c};
      EXPECT_STREQ(got, l.ascii) << uint32_t{l.c};
    }
  }

  // A byte that starts no whole sequence is '?' in a code page.
  TextEncoder ascii(TextEncoding::kAscii);
  std::string written;
  ascii.encode("A\xE9Z", written);
  EXPECT_EQ(written, "A?Z");
  EXPECT_EQ(ascii.tally().as_question, 1);
}

TEST(TextEncoding, NamesAndTheSystemsCodePages) {
  for (TextEncoding encoding : kTextEncodings) {
    EXPECT_EQ(parse_text_encoding(text_encoding_name(encoding)), encoding);
  }
  EXPECT_EQ(parse_text_encoding("UTF-8"), TextEncoding::kUtf8);
  EXPECT_EQ(parse_text_encoding("Windows-1252"), TextEncoding::kWindows1252);
  for (const char* other : {"utf8", "latin1", "cp1252", "", "cp437 "}) {
    EXPECT_EQ(parse_text_encoding(other), std::nullopt) << other;
  }
  const struct {
    uint32_t code_page;
    TextEncoding encoding;
  } pages[] = {
      {1252, TextEncoding::kWindows1252}, {437, TextEncoding::kCp437},
      {850, TextEncoding::kCp850},        {65001, TextEncoding::kUtf8},
      {0, TextEncoding::kUtf8},           {1250, TextEncoding::kAscii},
      {1251, TextEncoding::kAscii},       {932, TextEncoding::kAscii},
  };
  for (const auto& p : pages) EXPECT_EQ(encoding_of_code_page(p.code_page), p.encoding);
}

TEST(TextEncoding, PublishedTextDecodesToWholeUtf8) {
  const struct {
    std::string text;
    TextEncoding from;
    std::string decoded;
  } cases[] = {
      {"Sauv\xE9", TextEncoding::kWindows1252, "Sauvé"},
      {"Myl\xE8ne", TextEncoding::kWindows1252, "Mylène"},
      {"O\x92NEIL \x96 MU\xD1OZ", TextEncoding::kWindows1252, "O’NEIL – MUÑOZ"},
      {"\x81", TextEncoding::kWindows1252, "\xEF\xBF\xBD"},
      {"Beno\x8Ct", TextEncoding::kCp437, "Benoît"},
      // From UTF-8 the whole sequences stay, every other byte is read as
      // Windows-1252.
      {"Côté \xE9", TextEncoding::kUtf8, "Côté é"},
      {"\xE2\x82", TextEncoding::kUtf8, "â‚"},
  };
  for (const auto& c : cases) {
    std::string scratch;
    EXPECT_EQ(decode_to_utf8(c.text, c.from, scratch), c.decoded) << c.text;
  }
  const std::string ascii = "PLAIN ASCII";
  std::string scratch;
  EXPECT_EQ(decode_to_utf8(ascii, TextEncoding::kWindows1252, scratch).data(), ascii.data());

  const struct {
    std::string text;
    std::optional<size_t> invalid;
  } validity[] = {
      {"plain", std::nullopt},       {"Côté", std::nullopt},
      {"Sauv\xE9", 4},               {"Myl\xE8ne", 3},
      {"\xC0\xAF", 0},               {"a\xED\xA0\x80", 1},  // overlong; a surrogate
      {"\xF4\x90\x80\x80", 0},       {"\xF0\x9F\x98\x80", std::nullopt},
  };
  for (const auto& v : validity) EXPECT_EQ(first_invalid_utf8(v.text), v.invalid) << v.text;
}

}  // namespace
}  // namespace talven::tools
