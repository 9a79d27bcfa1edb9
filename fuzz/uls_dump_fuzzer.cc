// Fuzzes the import of the US licence dump: the records that the HD, AM
// and EN lines of a licence make, broken lines joined again, Windows-1252
// text decoded, daily files replacing the full dump's lines, and
// cross-references from previous calls.  The input is split at each line
// "@@": HD.dat, AM.dat and EN.dat of the full dump, then those of a daily
// file (present when the input reaches its HD.dat).  Every line the import
// makes must fit the book: one line of fewer than 255 bytes with its line
// feed, valid text of the book's encoding (chosen by the input's length),
// a record of 15 fields or a cross-reference of 2, and the counts must add
// up.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "system/real_system.h"
#include "uls/import_uls.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace talven;
  using namespace talven::tools;
  const std::vector<std::string_view> pieces = fuzz::start_input(data, size);
  const char* const names[] = {"HD.dat", "AM.dat", "EN.dat"};
  std::vector<std::string> sources;
  // Source 0 is the full dump, source 1 the daily file; a file the input
  // does not reach is empty.
  for (size_t source = 0; source < (pieces.size() > 3 ? 2u : 1u); ++source) {
    // Named as the authority names them, so the order is the right one.
    const std::string dir = source == 0 ? "l_amat" : "l_am_mon";
    sources.push_back(fuzz::work_dir() + dir);
    for (size_t file = 0; file < 3; ++file) {
      const size_t piece = source * 3 + file;
      fuzz::put_file(dir + "/" + names[file],
                     piece < pieces.size() ? pieces[piece] : std::string_view());
    }
  }
  UlsImport out;
  std::string error;
  UlsReadOptions options;
  options.today = 20260101;
  options.spill_dir = fuzz::work_dir();
  options.text_encoding = kTextEncodings[size % kTextEncodings.size()];
  RealSystem system;
  if (!read_uls_dump(system, sources, options, out, &error)) return 0;
  const UlsStats& stats = out.stats;
  fuzz::expect(static_cast<int64_t>(out.lines.size()) ==
                   stats.records_written + stats.cross_references,
               "every line is a record or a cross-reference");
  for (const RecordLine line : out.lines) {
    fuzz::expect_book_line(line.text, true);
    if (options.text_encoding == TextEncoding::kUtf8) {
      fuzz::expect(fuzz::whole_utf8(line.text), "a record of a UTF-8 book is whole UTF-8");
    } else if (options.text_encoding == TextEncoding::kAscii) {
      fuzz::expect(std::all_of(line.text.begin(), line.text.end(),
                               [](char c) { return static_cast<unsigned char>(c) < 0x80; }),
                   "a record of an ASCII book is ASCII");
    }
  }
  (void)uls_refusals(stats);
  return 0;
}
