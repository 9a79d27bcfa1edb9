// Fuzzes the field readers of the US licence dump over arbitrary lines: the
// input is split at its line feeds, and each line is split at '|', read as
// a system identifier and as a dump date, as a ZIP code and as a class
// letter, decoded to UTF-8 both ways, read as the counts member's first
// line and as a source's name; the whole input is read as a counts member.
// Beyond reading nothing out of bounds, each keeps its promise: the fields
// count the bars and give the line back, an identifier is the trimmed
// digits, a date is written back to the same text, decoded text is whole
// UTF-8 and ASCII is handed back as it is, and written in a code page it
// is bytes of that code page, a creation date is a date of the calendar.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/text.h"
#include "fuzz_support.h"
#include "records/text_encoding.h"
#include "uls/uls_fields.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talven;
  using namespace talven::tools;
  for (std::string_view line : fuzz::split_input(data, size, "\n")) {
    const Fields fields = split_fields(line);
    size_t bars = 0;
    for (char c : line) bars += c == '|' ? 1 : 0;
    fuzz::expect(fields.count == bars + 1, "split_fields counts every field");
    std::string joined;
    for (size_t i = 1; i <= std::min(fields.count, kKeptFields); ++i) {
      joined += std::string(i > 1 ? "|" : "") + std::string(fields.at(i));
    }
    fuzz::expect(line.starts_with(joined), "the kept fields are the line's first ones");

    if (const auto id = parse_system_id(line)) {
      std::string digits(trim_blanks(line));
      digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
      fuzz::expect(std::to_string(*id) == digits, "a system identifier is its digits");
    }
    if (const auto date = parse_dump_date(line)) {
      char text[16];
      std::snprintf(text, sizeof text, "%02u/%02u/%04u", *date / 100 % 100, *date % 100,
                    *date / 10000);
      fuzz::expect(line == text, "a dump date is written back as it was read");
      fuzz::expect(date_field_of(*date).size() == 5, "a date field has five characters");
    }
    fuzz::expect(zip_text(line).size() <= line.size() + 1, "a ZIP code grows by its dash only");
    (void)operator_class_word(line);

    std::string scratch;
    for (DumpText encoding : {DumpText::kWindows1252, DumpText::kUtf8}) {
      const std::string_view text = utf8_text(line, encoding, scratch);
      fuzz::expect(fuzz::whole_utf8(text), "decoded text is whole UTF-8");
      const bool ascii = std::all_of(line.begin(), line.end(),
                                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
      fuzz::expect(!ascii || text.data() == line.data(), "ASCII is handed back as it is");
      // Written in every encoding of a book: UTF-8 as it is, the code pages
      // in bytes that stand for a character of theirs.
      for (TextEncoding book : kTextEncodings) {
        TextEncoder encoder(book);
        std::string written;
        encoder.encode(text, written);
        if (book == TextEncoding::kUtf8) {
          fuzz::expect(written == text, "UTF-8 is written as it is");
          continue;
        }
        for (char c : written) {
          fuzz::expect(code_page_character(book, static_cast<unsigned char>(c)) != 0xFFFD,
                       "every byte written stands for a character of the encoding");
        }
      }
    }
    if (const auto made = parse_creation_date(line)) {
      const uint64_t date = *made / 1000000, time = *made % 1000000;
      fuzz::expect(date / 100 % 100 >= 1 && date / 100 % 100 <= 12 && date % 100 >= 1 &&
                       date % 100 <= 31 && date / 10000 >= 1 && date / 10000 <= 9999,
                   "a creation date is a date of the calendar");
      fuzz::expect(time / 10000 < 24 && time / 100 % 100 < 60 && time % 100 <= 60,
                   "a creation time is a time of the day");
    }
    (void)dump_kind_of_name(line);
  }
  const DumpCounts counts =
      parse_dump_counts(std::string_view(reinterpret_cast<const char*>(data), size));
  fuzz::expect(counts.date == counts.made / 1000000, "the counts member's date is its day");
  for (const DumpCounts::File& file : counts.files) {
    fuzz::expect(file.lines >= 0 && !file.name.empty(), "a counted file has a name and lines");
  }
  (void)counts.kind();
  return 0;
}
