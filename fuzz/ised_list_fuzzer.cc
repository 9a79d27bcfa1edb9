// Fuzzes the import of Canada's certificate list: the header line (columns
// found by name, a byte-order mark), the rows split at ';', the calls, and
// the record each row makes, decoded once for the whole list and written
// in one of the book's encodings (chosen by the input's length), cut at
// character boundaries.  The input is the list, read as the text file
// amateur_delim.txt.  Every record must fit the book (one line of fewer
// than 255 bytes with its line feed, 15 fields, a Canadian call first) and
// be valid text of its encoding, and every row must be written or refused
// for exactly one reason.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "ised/import_ised.h"
#include "ised/ised_fields.h"
#include "system/real_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talven;
  using namespace talven::tools;
  fuzz::set_up();
  fuzz::clear_work_dir();
  fuzz::put_file(kIsedListName, std::string_view(reinterpret_cast<const char*>(data), size));
  IsedImport out;
  std::string error;
  RealSystem system;
  const TextEncoding book = kTextEncodings[size % kTextEncodings.size()];
  if (!read_ised_list(system, fuzz::work_dir() + kIsedListName, book, out, &error, false)) return 0;
  const IsedStats& stats = out.stats;
  fuzz::expect(stats.list.lines == stats.wrong_field_count + stats.not_canadian +
                                       stats.given_twice + stats.records_written,
               "every row is written or refused once");
  fuzz::expect(stats.list.malformed == stats.refused.count, "every refusal is counted");
  fuzz::expect(static_cast<int64_t>(out.lines.size()) == stats.records_written,
               "every record written is a line");
  fuzz::expect(stats.read_as_windows_1252 <= stats.records_written &&
                   (stats.first_not_utf8 != 0 || stats.read_as_windows_1252 == 0),
               "only a list that is not UTF-8 is read as Windows-1252");
  for (const RecordLine line : out.lines) {
    fuzz::expect_book_line(line.text, false);
    if (book == TextEncoding::kUtf8) {
      fuzz::expect(fuzz::whole_utf8(line.text), "a UTF-8 book holds whole UTF-8");
    } else if (book == TextEncoding::kAscii) {
      fuzz::expect(all_ascii(line.text), "an ASCII book holds ASCII");
    }
    const std::string call = line.text.substr(0, line.text.find(','));
    fuzz::expect(canadian_call(call) == call, "a record begins with its Canadian call");
  }
  (void)ised_refusals(stats);
  return 0;
}
