#include "ised/import_ised.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "base/text.h"
#include "io/line_reader.h"
#include "io/named_files.h"
#include "io/progress.h"
#include "ised/ised_fields.h"

namespace talven::tools {

namespace {

// A certificate line is well under a hundred bytes; a longer one than this
// means the source is no certificate list.  (Below 65536 bytes, so that a
// row can wait in a RecordLines.)
constexpr size_t kMaxListLine = (size_t{1} << 16) - 1;

// Longest call text quoted in a refusal.
constexpr size_t kQuotedCallBytes = 20;

// Refuses row `line` for the reason `counter` counts.
void refuse(IsedStats& stats, int64_t& counter, int64_t line, const std::string& why) {
  ++counter;
  ++stats.list.malformed;
  stats.refused.add(stats.list.name, line, why);
}

// The list's text is decoded once, for the whole list: as UTF-8 where
// every line of it is valid UTF-8, else as Windows-1252.  The verdict is
// known only at the list's end, and a pipe cannot be read twice, so while
// every line so far is UTF-8 the rows whose bytes go beyond ASCII (the
// only ones the verdict changes) wait; at the first line that is not,
// they and every row after them are read as Windows-1252, and at the end
// of a list that is UTF-8 throughout they are read as UTF-8.  Rows of
// ASCII alone are made into records at once, so the book's lines are not
// in the list's order.
class ListText {
 public:
  ListText(IsedImport& out, const IsedLayout& layout, uint16_t file, TextEncoding book)
      : out_(out), layout_(layout), file_(file), encoder_(book) {}

  // Judges line `number` of the list (any line: the header, a blank or
  // refused row) for the verdict.
  void judge(std::string_view line, int64_t number) {
    if (out_.stats.first_not_utf8 != 0 || !first_invalid_utf8(line)) return;
    out_.stats.first_not_utf8 = number;
    // The rows that waited are read as Windows-1252 now.
    waiting_.for_each_record([&](size_t, std::string_view row, uint16_t, uint32_t at) {
      make(row, at);
    });
    waiting_ = RecordLines();
  }

  // Makes the record of a well-formed row, now or once the verdict is in:
  // `line` split into `row`, whose call is `call`.
  void add(std::string_view line, const std::vector<std::string_view>& row,
           const std::string& call, int64_t number) {
    const uint32_t at = static_cast<uint32_t>(number);
    if (all_ascii(line)) {
      write(row, call, at);
    } else if (out_.stats.first_not_utf8 == 0) {
      waiting_.add(line, file_, at);
    } else {
      make(line, at);
    }
  }

  // At the list's end: the rows still waiting are UTF-8.
  void finish() {
    waiting_.for_each_record([&](size_t, std::string_view row, uint16_t, uint32_t at) {
      make(row, at);
    });
    waiting_ = RecordLines();
    out_.stats.text_encoding = encoder_.encoding();
    out_.stats.text = encoder_.tally();
  }

 private:
  // The record of a row beyond ASCII, decoded by the verdict as it stands.
  void make(std::string_view line, uint32_t number) {
    // A row read while every line so far is UTF-8 is whole UTF-8 itself.
    const bool as_windows_1252 = out_.stats.first_not_utf8 != 0;
    if (as_windows_1252) ++out_.stats.read_as_windows_1252;
    const std::string_view text =
        as_windows_1252 ? decode_to_utf8(line, TextEncoding::kWindows1252, decoded_) : line;
    const std::vector<std::string_view> row = split_list_line(text);
    const size_t call_at = layout_.position[static_cast<size_t>(IsedColumn::kCallsign)];
    write(row, *canadian_call(row[call_at]), number);
  }

  void write(const std::vector<std::string_view>& row, const std::string& call, uint32_t number) {
    bool club = false;
    out_.lines.add(list_record(row, layout_, call, &club, encoder_), file_, number);
    ++out_.stats.records_written;
    if (club) ++out_.stats.clubs;
  }

  IsedImport& out_;
  const IsedLayout& layout_;
  const uint16_t file_;
  TextEncoder encoder_;
  RecordLines waiting_;
  std::string decoded_;
};

// Reads the list from `stream` (nullptr: `error` says why it cannot be
// read), naming it `name` in the origins of the lines and in the refusals,
// into records in the encoding `book`, stopping at `deadline`.
bool read_list_lines(System& system, std::unique_ptr<ByteSource> stream, const std::string& name,
                     TextEncoding book, IsedImport& out, std::string* error,
                     bool show_progress, const Deadline& deadline) {
  if (!stream) return false;
  LineReader reader(kMaxListLine);
  reader.open(std::move(stream));
  IsedStats& stats = out.stats;
  stats.list.name = name;
  Progress progress;
  progress.enabled = show_progress;
  progress.start("reading " + name);
  std::string_view line;
  if (!reader.next(line)) {
    progress.finish();
    *error = reader.failed()     ? reader.error()
             : reader.too_long() ? name + ":1: the header line is too long for a certificate list"
                                 : name + ": empty, no header line";
    return false;
  }
  std::string why;
  const std::optional<IsedLayout> layout = read_list_header(line, &why);
  if (!layout) {
    progress.finish();
    *error = name + ":1: " + why;
    return false;
  }
  const size_t call_at = layout->position[static_cast<size_t>(IsedColumn::kCallsign)];

  const uint16_t file = out.lines.origin_file(name);
  ListText text(out, *layout, file, book);
  text.judge(line, 1);
  std::unordered_map<std::string, int64_t> first_line_of_call;
  std::string quoted;
  while (reader.next(line)) {
    const int64_t number = reader.line_number();
    if ((number & 0xfff) == 0) {
      progress.update(reader.consumed(), reader.size());
      if (deadline.passed(system)) {
        progress.finish();
        *error = name + ": " + deadline.words() + " at line " + with_commas(number) +
                 ", so the import stopped there";
        out.out_of_time = true;
        return false;
      }
    }
    if (number > kMaxListLines) {
      progress.finish();
      *error = name + ": more than " + with_commas(kMaxListLines) +
               " lines, many times the public list's; it is none, so the reading stopped there";
      return false;
    }
    text.judge(line, number);
    if (trim_blanks(line).empty()) continue;
    if (++stats.list.lines > static_cast<int64_t>(kMaxCertificates)) {
      progress.finish();
      *error = name + ":" + std::to_string(number) + ": more than " +
               with_commas(static_cast<int64_t>(kMaxCertificates)) +
               " rows, many times the public list's; the import takes no more, so that it "
               "stays within 512 MiB of memory and ends";
      return false;
    }
    const std::vector<std::string_view> row = split_list_line(line);
    if (row.size() != layout->field_count) {
      refuse(stats, stats.wrong_field_count, number,
                   std::to_string(row.size()) + " fields, the header has " +
                       std::to_string(layout->field_count));
      continue;
    }
    const std::optional<std::string> call = canadian_call(row[call_at]);
    if (!call) {
      // Quoted as UTF-8 whatever the verdict, so the message is whole text.
      const std::string_view given = trim_blanks(row[call_at]).substr(0, kQuotedCallBytes);
      refuse(stats, stats.not_canadian, number,
                   "call " + in_quotes(decode_to_utf8(given, TextEncoding::kUtf8, quoted)) +
                       " is not a Canadian call");
      continue;
    }
    const auto [first, fresh] = first_line_of_call.emplace(*call, number);
    if (!fresh) {
      refuse(stats, stats.given_twice, number,
                   "call " + *call + " already given at line " + std::to_string(first->second));
      continue;
    }
    text.add(line, row, *call, number);
  }
  progress.finish();
  const std::string stop =
      reader.stop_error(name, std::to_string(kMaxListLine) + " bytes; not a certificate list");
  if (!stop.empty()) {
    *error = stop;
    return false;
  }
  text.finish();
  return true;
}

}  // namespace

bool read_ised_list(System& system, const std::string& source, TextEncoding book,
                    IsedImport& out, std::string* error, bool progress,
                    const SourceOpener& opener, const Deadline& deadline) {
  out.lines.spill_in(system);
  // Only a regular file is looked at for a zip's first bytes: from a pipe
  // they would be taken away from the list.
  if (opener || system.is_directory(source) ||
      (system.is_file(source) && looks_like_zip(system, source))) {
    NamedFiles files;
    if (opener) files.open_with(opener);
    if (!files.open(system, source, {kIsedListName}, error)) return false;
    return read_list_lines(system, files.stream(0, error), files.label(0), book, out, error,
                           progress, deadline);
  }
  return read_list_lines(system, open_file_source(system, source, error), source, book, out,
                         error, progress, deadline);
}

std::vector<Refusal> ised_refusals(const IsedStats& stats) {
  std::vector<Refusal> refusals;
  tally_refusals({stats.list}, refusals);
  return refusals;
}

std::vector<std::string> ised_remarks(const IsedStats& s) {
  if (s.first_not_utf8 == 0) return {};
  return {s.list.name + ":" + std::to_string(s.first_not_utf8) +
          " is not UTF-8, so the whole list was read as Windows-1252"};
}

std::vector<CountRow> ised_counts(const IsedStats& s) {
  return {
      {"rows read", s.list.lines},
      {"refused: not as many fields as the header line", s.wrong_field_count},
      {"refused: the call is not a Canadian call", s.not_canadian},
      {"refused: the call is given by an earlier row", s.given_twice},
      {"records written", s.records_written},
      {"  of them clubs", s.clubs},
      {"  of them read as Windows-1252 (the list is not UTF-8)", s.read_as_windows_1252},
  };
}

Outcome import_ised(System& system, const IsedRequest& request) {
  Outcome outcome;
  if (std::optional<Refusal> refusal = root_refusal(system, request.root)) {
    outcome.refusals.push_back(*refusal);
    return outcome;
  }
  IsedImport imported;
  std::string error;
  if (!read_ised_list(system, request.source, request.text_encoding, imported, &error,
                      request.options.progress, request.open_source, request.deadline)) {
    if (imported.out_of_time) {
      outcome.fail(error + "; the book is as it was");
    } else {
      outcome.refuse(Refusal::Kind::kSource, error);
    }
    return outcome;
  }
  outcome.counts = ised_counts(imported.stats);
  outcome.remarks = ised_remarks(imported.stats);
  add_text_summary(outcome, imported.stats.text_encoding, imported.stats.text);
  outcome.skipped_what = "refused";
  outcome.skipped_noun = "rows";
  outcome.skipped = std::move(imported.stats.refused);
  // The same floors as every import: a list that is empty or damaged
  // never replaces a good book.
  outcome.refusals = ised_refusals(imported.stats);
  return build_imported(system, std::move(outcome), BookKind::BOOK_CANADA,
                        std::move(imported.lines),
                        request.root, request.options);
}

}  // namespace talven::tools
