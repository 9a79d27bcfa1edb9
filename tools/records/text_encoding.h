// The encodings a book's text is written in, and the decoding of the
// published files' text.
//
// The lookup program prints a record's bytes as they are, so a book must
// hold its names in the encoding the host program shows: UTF-8 on Linux,
// the ANSI code page of the system on Windows (Windows-1252 on Western
// systems), or the OEM code page of a DOS window (cp437, cp850).  The
// imports decode every published text to Unicode first (held as UTF-8),
// then a TextEncoder writes each value in the book's encoding: a character
// the encoding lacks becomes its closest ASCII letters (é gives e, ß gives
// ss, Ł gives L, Æ gives AE, ’ gives '), or '?' where there are none (中),
// and is counted.  The code pages are tables of data below 0x80 ASCII, from
// 0x80 on one character a byte.
//
// Calling sequence of an import:
//   TextEncoder encoder(encoding);        // once per book
//   encoder.encode(utf8_value, out);      // for every value, appended to out
//   encoder.tally();                      // what the encoding lacked, for the
//                                         // import's summary
#ifndef TALVEN_TOOLS_RECORDS_TEXT_ENCODING_H_
#define TALVEN_TOOLS_RECORDS_TEXT_ENCODING_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace talven::tools {

enum class TextEncoding { kUtf8, kWindows1252, kCp437, kCp850, kAscii };

constexpr std::array<TextEncoding, 5> kTextEncodings = {
    TextEncoding::kUtf8, TextEncoding::kWindows1252, TextEncoding::kCp437, TextEncoding::kCp850,
    TextEncoding::kAscii};

// The encodings' names as options and update.conf give them, in the order
// of kTextEncodings: "utf-8, windows-1252, cp437, cp850 or ascii".
extern const char* const kTextEncodingChoices;

// "utf-8", "windows-1252", "cp437", "cp850", "ascii".
const char* text_encoding_name(TextEncoding encoding);

// The encoding a name stands for, matched without regard to ASCII case
// ("UTF-8" is "utf-8"); nullopt for any other name.
std::optional<TextEncoding> parse_text_encoding(std::string_view name);

// The encoding of Windows's ANSI code page `code_page` (GetACP): 1252
// windows-1252, 437 cp437, 850 cp850, 65001 and 0 (a system without ANSI
// code pages) utf-8, and every other code page ascii: the five encodings
// here are the only ones the imports write, and the ASCII letters read
// the same in every ANSI code page, where UTF-8 would show as other
// characters.
TextEncoding encoding_of_code_page(uint32_t code_page);

// The encoding a book is written in when none is asked for: the system's
// (encoding_of_code_page of records/code_page.h's host_ansi_code_page):
// utf-8 on Linux, the ANSI code page's on Windows.
TextEncoding default_text_encoding();

// The character byte `byte` stands for in the single-byte encoding
// `encoding` (any but utf-8): the byte itself below 0x80; from 0x80 on the
// code page's character, U+FFFD for the five bytes Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) and for every byte of ascii.
char32_t code_page_character(TextEncoding encoding, unsigned char byte);

// The length of the whole UTF-8 sequence at the start of `text`: 1 for an
// ASCII byte, 2 to 4 for a sequence (no overlong form, no surrogate,
// nothing past U+10FFFF), 0 for anything else (a byte that starts no
// whole sequence, or an empty text).
size_t utf8_sequence(std::string_view text);

// True when every byte of `text` is below 0x80.
bool all_ascii(std::string_view text);

// The place of the first byte of `text` that is not part of a whole UTF-8
// sequence, or nullopt when all of `text` is valid UTF-8.
std::optional<size_t> first_invalid_utf8(std::string_view text);

// `text` decoded to UTF-8: a view of `text` itself when it is all ASCII,
// else of `scratch`, which then holds the decoded text.  From utf-8, the
// whole sequences are kept and every other byte is read as Windows-1252;
// from a single-byte encoding, each byte becomes its character
// (code_page_character).  The result is always whole UTF-8.
std::string_view decode_to_utf8(std::string_view text, TextEncoding from, std::string& scratch);

// The characters an encoder met that its encoding lacks.
struct TextTally {
  int64_t as_ascii = 0;     // written as their closest ASCII letters
  int64_t as_question = 0;  // written as '?'
  int64_t lacked() const { return as_ascii + as_question; }
};

// The closest ASCII text of `c` (é gives "e", ß "ss", Ł "L", Ø "O", Æ "AE",
// ’ "'", – "-", … "...", a no-break space " ", a combining accent ""),
// or nullptr when there is none.
const char* closest_ascii(char32_t c);

// Writes UTF-8 text in one encoding and counts what it lacks.
class TextEncoder {
 public:
  explicit TextEncoder(TextEncoding encoding = TextEncoding::kUtf8);

  TextEncoding encoding() const { return encoding_; }

  // Appends `utf8` in the encoding to `out`: utf-8 as it is; in the others
  // each character the code page has as its byte, any other as
  // closest_ascii gives it, or '?' (a byte that starts no whole UTF-8
  // sequence too), counted in the tally.
  void encode(std::string_view utf8, std::string& out);

  const TextTally& tally() const { return tally_; }

 private:
  // The byte of `c` in the code page, or 0 when it has none.
  unsigned char byte_of(char32_t c) const;

  TextEncoding encoding_;
  // The code page's characters from 0x80 on with their bytes, by character.
  std::array<std::pair<char32_t, unsigned char>, 128> high_{};
  size_t high_count_ = 0;
  TextTally tally_;
};

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_RECORDS_TEXT_ENCODING_H_
