#include "ised/import_ised.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "base/ascii.h"
#include "base/text.h"
#include "io/line_reader.h"
#include "io/progress.h"
#include "io/zip_archive.h"
#include "ised/ised_fields.h"
#include "platform/path.h"

namespace talven::tools {

namespace {

namespace fs = std::filesystem;

// A certificate line is well under a hundred bytes; a longer one than this
// means the source is no certificate list.
constexpr size_t kMaxListLine = size_t{1} << 16;

// Longest call text quoted in a refusal.
constexpr size_t kQuotedCallBytes = 20;

class Refusals {
 public:
  Refusals(IsedStats& stats, const std::string& name) : stats_(stats), name_(name) {}
  void add(int64_t& counter, int64_t line, const std::string& why) {
    ++counter;
    if (stats_.refused_lines.size() < kMaxListedRefusals) {
      stats_.refused_lines.push_back(name_ + ":" + std::to_string(line) + ": " + why);
    }
  }

 private:
  IsedStats& stats_;
  const std::string& name_;
};

// Reads the list from an opened `reader`, naming it `name` in the origins
// of the lines and in the refusals.
bool read_list_lines(LineReader& reader, const std::string& name, IsedImport& out,
                     std::string* error, bool show_progress) {
  IsedStats& stats = out.stats;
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

  Refusals refusals(stats, name);
  std::unordered_map<std::string, int64_t> first_line_of_call;
  while (reader.next(line)) {
    const int64_t number = reader.line_number();
    if ((number & 0xfff) == 0) progress.update(reader.consumed(), reader.size());
    if (trim_blanks(line).empty()) continue;
    ++stats.rows_read;
    const std::vector<std::string_view> row = split_list_line(line);
    if (row.size() != layout->field_count) {
      refusals.add(stats.wrong_field_count, number,
                   std::to_string(row.size()) + " fields, the header has " +
                       std::to_string(layout->field_count));
      continue;
    }
    const std::optional<std::string> call = canadian_call(row[call_at]);
    if (!call) {
      refusals.add(stats.not_canadian, number,
                   "call " + in_quotes(trim_blanks(row[call_at]).substr(0, kQuotedCallBytes)) +
                       " is not a Canadian call");
      continue;
    }
    ++stats.well_formed;
    const auto [first, fresh] = first_line_of_call.emplace(*call, number);
    if (!fresh) {
      refusals.add(stats.given_twice, number,
                   "call " + *call + " already given at line " + std::to_string(first->second));
      continue;
    }
    bool club = false;
    out.lines.push_back({list_record(row, *layout, *call, &club),
                         name + ":" + std::to_string(number)});
    ++stats.records_written;
    if (club) ++stats.clubs;
  }
  progress.finish();
  if (reader.failed()) {
    *error = reader.error();
    return false;
  }
  if (reader.too_long()) {
    *error = name + ":" + std::to_string(reader.line_number() + 1) +
             ": a line of more than " + std::to_string(kMaxListLine) +
             " bytes; not a certificate list";
    return false;
  }
  return true;
}

// The entry of `archive` whose name, without its folders, is the list's
// name without regard to case; the first of several.
std::optional<size_t> find_list_entry(const ZipArchive& archive) {
  const std::string wanted = ascii_upper(kIsedListName);
  for (size_t i = 0; i < archive.names().size(); ++i) {
    const std::string& name = archive.names()[i];
    const size_t slash = name.rfind('/');
    const std::string_view base = slash == std::string::npos
                                      ? std::string_view(name)
                                      : std::string_view(name).substr(slash + 1);
    if (ascii_upper(base) == wanted) return i;
  }
  return std::nullopt;
}

bool read_zip(const std::string& source, IsedImport& out, std::string* error,
              bool progress) {
  if (!zip_support()) {
    *error = source + ": " + zip_support_hint();
    return false;
  }
  ZipArchive archive;
  if (!archive.open(source, error)) return false;
  const std::optional<size_t> entry = find_list_entry(archive);
  if (!entry) {
    *error = source + ": the archive holds no " + kIsedListName;
    return false;
  }
  std::unique_ptr<ByteSource> stream = archive.open_entry(*entry, error);
  if (!stream) return false;
  LineReader reader(kMaxListLine);
  reader.open(std::move(stream));
  return read_list_lines(reader, archive.names()[*entry], out, error, progress);
}

bool read_text(const std::string& path, IsedImport& out, std::string* error,
               bool progress) {
  LineReader reader(kMaxListLine);
  if (!reader.open(path, error)) return false;
  return read_list_lines(reader, fs::path(path).filename().string(), out, error, progress);
}

}  // namespace

bool read_ised_list(const std::string& source, IsedImport& out,
                    std::string* error, bool progress) {
  std::error_code ec;
  if (fs::is_directory(source, ec)) {
    const std::string path = resolve_case((fs::path(source) / kIsedListName).string());
    if (!fs::is_regular_file(path, ec)) {
      *error = source + ": no " + kIsedListName +
               " in the directory (the name is matched without regard to case)";
      return false;
    }
    return read_text(path, out, error, progress);
  }
  if (looks_like_zip(source)) return read_zip(source, out, error, progress);
  return read_text(source, out, error, progress);
}

void print_ised_stats(const IsedStats& s) {
  const auto row = print_count_row;
  std::fputs("talven-book import-ised:\n", stderr);
  row("rows read", s.rows_read);
  row("refused: not as many fields as the header line", s.wrong_field_count);
  row("refused: the call is not a Canadian call", s.not_canadian);
  row("refused: the call is given by an earlier row", s.given_twice);
  row("records written", s.records_written);
  row("  of them clubs", s.clubs);
  for (const std::string& message : s.refused_lines) {
    std::fprintf(stderr, "refused: %s\n", message.c_str());
  }
  const int64_t refused = s.wrong_field_count + s.not_canadian + s.given_twice;
  if (refused > static_cast<int64_t>(s.refused_lines.size())) {
    std::fprintf(stderr, "refused: %s more rows not listed\n",
                 with_commas(refused - static_cast<int64_t>(s.refused_lines.size())).c_str());
  }
}

}  // namespace talven::tools
