#include "records/text_encoding.h"

#include <algorithm>
#include <cstring>

#include "base/ascii.h"
#include "records/code_page.h"

namespace talven::tools {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The characters of bytes 0x80 to 0xFF in each code page, 0 where it
// defines none.
constexpr char16_t kWindows1252High[128] = {
    0x20AC,      0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,      0, 0x017D,      0,  // 88
         0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153,      0, 0x017E, 0x0178,  // 98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  // B8
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  // C0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,  // C8
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  // D0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,  // D8
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  // E0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,  // E8
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  // F0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,  // F8
};
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};
constexpr char16_t kCp850High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  // B0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,  // D0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,  // D8
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  // E0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,  // E8
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,  // F8
};

const char16_t* high_half(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kWindows1252: return kWindows1252High;
    case TextEncoding::kCp437: return kCp437High;
    case TextEncoding::kCp850: return kCp850High;
    case TextEncoding::kUtf8:
    case TextEncoding::kAscii: break;
  }
  return nullptr;
}

// The closest ASCII of the Latin letters U+00C0 to U+017F: the letter
// without its diacritic, a ligature as its letters, ß as ss; nullptr for
// the two signs among them (× and ÷).
constexpr const char* kLatinLetters[192] = {
    "A", "A", "A", "A", "A", "A", "AE", "C",  // 00C0 À Á Â Ã Ä Å Æ Ç
    "E", "E", "E", "E", "I", "I", "I", "I",  // 00C8 È É Ê Ë Ì Í Î Ï
    "D", "N", "O", "O", "O", "O", "O", nullptr,  // 00D0 Ð Ñ Ò Ó Ô Õ Ö ×
    "O", "U", "U", "U", "U", "Y", "TH", "ss",  // 00D8 Ø Ù Ú Û Ü Ý Þ ß
    "a", "a", "a", "a", "a", "a", "ae", "c",  // 00E0 à á â ã ä å æ ç
    "e", "e", "e", "e", "i", "i", "i", "i",  // 00E8 è é ê ë ì í î ï
    "d", "n", "o", "o", "o", "o", "o", nullptr,  // 00F0 ð ñ ò ó ô õ ö ÷
    "o", "u", "u", "u", "u", "y", "th", "y",  // 00F8 ø ù ú û ü ý þ ÿ
    "A", "a", "A", "a", "A", "a", "C", "c",  // 0100 Ā ā Ă ă Ą ą Ć ć
    "C", "c", "C", "c", "C", "c", "D", "d",  // 0108 Ĉ ĉ Ċ ċ Č č Ď ď
    "D", "d", "E", "e", "E", "e", "E", "e",  // 0110 Đ đ Ē ē Ĕ ĕ Ė ė
    "E", "e", "E", "e", "G", "g", "G", "g",  // 0118 Ę ę Ě ě Ĝ ĝ Ğ ğ
    "G", "g", "G", "g", "H", "h", "H", "h",  // 0120 Ġ ġ Ģ ģ Ĥ ĥ Ħ ħ
    "I", "i", "I", "i", "I", "i", "I", "i",  // 0128 Ĩ ĩ Ī ī Ĭ ĭ Į į
    "I", "i", "IJ", "ij", "J", "j", "K", "k",  // 0130 İ ı Ĳ ĳ Ĵ ĵ Ķ ķ
    "k", "L", "l", "L", "l", "L", "l", "L",  // 0138 ĸ Ĺ ĺ Ļ ļ Ľ ľ Ŀ
    "l", "L", "l", "N", "n", "N", "n", "N",  // 0140 ŀ Ł ł Ń ń Ņ ņ Ň
    "n", "n", "N", "n", "O", "o", "O", "o",  // 0148 ň ŉ Ŋ ŋ Ō ō Ŏ ŏ
    "O", "o", "OE", "oe", "R", "r", "R", "r",  // 0150 Ő ő Œ œ Ŕ ŕ Ŗ ŗ
    "R", "r", "S", "s", "S", "s", "S", "s",  // 0158 Ř ř Ś ś Ŝ ŝ Ş ş
    "S", "s", "T", "t", "T", "t", "T", "t",  // 0160 Š š Ţ ţ Ť ť Ŧ ŧ
    "U", "u", "U", "u", "U", "u", "U", "u",  // 0168 Ũ ũ Ū ū Ŭ ŭ Ů ů
    "U", "u", "U", "u", "W", "w", "Y", "y",  // 0170 Ű ű Ų ų Ŵ ŵ Ŷ ŷ
    "Y", "Z", "z", "Z", "z", "Z", "z", "s",  // 0178 Ÿ Ź ź Ż ż Ž ž ſ
};
constexpr char32_t kLatinFirst = 0x00C0;

// The closest ASCII of other characters that names and addresses hold:
// the letters of Latin Extended-B in Romanian, the typographic quotes,
// dashes and spaces.  In the order of the characters.
constexpr std::pair<char32_t, const char*> kOtherAscii[] = {
    {0x00A0, " "},   {0x00AB, "\""},  {0x00B4, "'"},   {0x00BB, "\""},  {0x0192, "f"},
    {0x0218, "S"},   {0x0219, "s"},   {0x021A, "T"},   {0x021B, "t"},   {0x02BC, "'"},
    {0x2002, " "},   {0x2003, " "},   {0x2009, " "},   {0x2010, "-"},   {0x2011, "-"},
    {0x2012, "-"},   {0x2013, "-"},   {0x2014, "-"},   {0x2015, "-"},   {0x2018, "'"},
    {0x2019, "'"},   {0x201A, "'"},   {0x201B, "'"},   {0x201C, "\""},  {0x201D, "\""},
    {0x201E, "\""},  {0x201F, "\""},  {0x2026, "..."}, {0x2032, "'"},   {0x2033, "\""},
    {0x2039, "'"},   {0x203A, "'"},   {0x20AC, "EUR"},
};

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The character of a whole sequence of `length` bytes (utf8_sequence).
char32_t utf8_character(std::string_view sequence, size_t length) {
  const auto at = [&](size_t i) { return static_cast<unsigned char>(sequence[i]); };
  if (length == 1) return at(0);
  char32_t c = at(0) & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) c = (c << 6) | (at(i) & 0x3F);
  return c;
}

}  // namespace

const char* const kTextEncodingChoices = "utf-8, windows-1252, cp437, cp850 or ascii";

const char* text_encoding_name(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kWindows1252: return "windows-1252";
    case TextEncoding::kCp437: return "cp437";
    case TextEncoding::kCp850: return "cp850";
    case TextEncoding::kAscii: return "ascii";
    case TextEncoding::kUtf8: break;
  }
  return "utf-8";
}

std::optional<TextEncoding> parse_text_encoding(std::string_view name) {
  const std::string wanted = ascii_upper(name);
  for (TextEncoding encoding : kTextEncodings) {
    if (wanted == ascii_upper(text_encoding_name(encoding))) return encoding;
  }
  return std::nullopt;
}

TextEncoding encoding_of_code_page(uint32_t code_page) {
  switch (code_page) {
    case 0:
    case 65001: return TextEncoding::kUtf8;
    case 1252: return TextEncoding::kWindows1252;
    case 437: return TextEncoding::kCp437;
    case 850: return TextEncoding::kCp850;
    default: break;
  }
  return TextEncoding::kAscii;
}

TextEncoding default_text_encoding() { return encoding_of_code_page(host_ansi_code_page()); }

char32_t code_page_character(TextEncoding encoding, unsigned char byte) {
  if (byte < 0x80) return byte;
  const char16_t* high = high_half(encoding);
  const char32_t c = high != nullptr ? high[byte - 0x80] : 0;
  return c != 0 ? c : kReplacement;
}

size_t utf8_sequence(std::string_view text) {
  if (text.empty()) return 0;
  const auto at = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = at(0);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || at(1) < low || at(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if ((at(i) & 0xC0) != 0x80) return 0;
  }
  return length;
}

bool all_ascii(std::string_view text) {
  // Eight bytes at a time: most lines of the published files are ASCII.
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    if (word & 0x8080808080808080ULL) return false;
  }
  for (; i < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  }
  return true;
}

std::optional<size_t> first_invalid_utf8(std::string_view text) {
  if (all_ascii(text)) return std::nullopt;
  for (size_t i = 0; i < text.size();) {
    const size_t length = utf8_sequence(text.substr(i));
    if (length == 0) return i;
    i += length;
  }
  return std::nullopt;
}

std::string_view decode_to_utf8(std::string_view text, TextEncoding from, std::string& scratch) {
  if (all_ascii(text)) return text;
  scratch.clear();
  for (size_t i = 0; i < text.size();) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      scratch += static_cast<char>(byte);
      ++i;
      continue;
    }
    const size_t whole = from == TextEncoding::kUtf8 ? utf8_sequence(text.substr(i)) : 0;
    if (whole > 0) {
      scratch.append(text.substr(i, whole));
      i += whole;
    } else {
      const TextEncoding single = from == TextEncoding::kUtf8 ? TextEncoding::kWindows1252 : from;
      append_utf8(scratch, code_page_character(single, byte));
      ++i;
    }
  }
  return scratch;
}

const char* closest_ascii(char32_t c) {
  if (c >= kLatinFirst && c < kLatinFirst + std::size(kLatinLetters)) {
    return kLatinLetters[c - kLatinFirst];
  }
  // The combining accents of a letter written in parts: the letter stays.
  if (c >= 0x0300 && c <= 0x036F) return "";
  const auto end = std::end(kOtherAscii);
  const auto at = std::lower_bound(std::begin(kOtherAscii), end, c,
                                   [](const auto& entry, char32_t v) { return entry.first < v; });
  return at != end && at->first == c ? at->second : nullptr;
}

TextEncoder::TextEncoder(TextEncoding encoding) : encoding_(encoding) {
  if (const char16_t* high = high_half(encoding)) {
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
      if (high[byte - 0x80] != 0) {
        high_[high_count_++] = {high[byte - 0x80], static_cast<unsigned char>(byte)};
      }
    }
    std::sort(high_.begin(), high_.begin() + static_cast<std::ptrdiff_t>(high_count_));
  }
}

unsigned char TextEncoder::byte_of(char32_t c) const {
  const auto end = high_.begin() + static_cast<std::ptrdiff_t>(high_count_);
  const auto at = std::lower_bound(high_.begin(), end, c,
                                   [](const auto& entry, char32_t v) { return entry.first < v; });
  return at != end && at->first == c ? at->second : 0;
}

void TextEncoder::encode(std::string_view utf8, std::string& out) {
  if (encoding_ == TextEncoding::kUtf8 || all_ascii(utf8)) {
    out.append(utf8);
    return;
  }
  for (size_t i = 0; i < utf8.size();) {
    const size_t length = utf8_sequence(utf8.substr(i));
    if (length == 0) {
      out += '?';
      ++tally_.as_question;
      ++i;
      continue;
    }
    const char32_t c = utf8_character(utf8.substr(i), length);
    i += length;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (const unsigned char byte = byte_of(c); byte != 0) {
      out += static_cast<char>(byte);
    } else if (const char* ascii = closest_ascii(c)) {
      out += ascii;
      ++tally_.as_ascii;
    } else {
      out += '?';
      ++tally_.as_question;
    }
  }
}

}  // namespace talven::tools
