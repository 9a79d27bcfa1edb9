#include "update/book_record.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "io/byte_source.h"
#include "system/owner.h"
#include "system/paths.h"
#include "update/update.h"

namespace talven::tools {

namespace {


constexpr const char* kBooksFile = "applied";
constexpr const char* kRunFile = "last-update";

// A value as one field: tabs, line ends and other control bytes become
// spaces, so the value can neither split its line nor its fields.
std::string field(std::string_view value) {
  std::string text(value);
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return text;
}

// The tab-separated fields of `line`, empty ones included.
std::vector<std::string_view> fields_of(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  // Each pass takes the field from `start` to the next tab or the end.
  while (true) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

// A whole field as a decimal number, a sign allowed; nullopt for anything
// else.
std::optional<int64_t> number(std::string_view text) {
  int64_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return n;
}

// The lines of a record's `text`, ended by LF (a CR before one dropped),
// comments and empty lines left out.
std::vector<std::string_view> record_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  // Each pass takes the line from `start` to its LF or to the end.
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!line.empty() && line[0] != '#') lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string number_text(int64_t n) { return std::to_string(n); }

std::string hex_text(uint64_t n) {
  char buffer[17];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, n, 16).ptr;
  return std::string(buffer, end);
}

std::optional<uint64_t> hex_number(std::string_view text) {
  uint64_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n, 16);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return n;
}

// A download's fields after the book's in a line of a record.
std::string source_fields(const SourceFile& source) {
  const FileStamp& stamp = source.stamp;
  return field(source.path) + "\t" + field(source.name) + "\t" + field(stamp.etag) + "\t" +
         field(stamp.last_modified) + "\t" + number_text(stamp.modified) + "\t" +
         number_text(stamp.size) + "\t" + field(stamp.url);
}

// The lines of `record` in the applied file.
std::string book_text(const BookRecord& record) {
  const std::string book = field(record.book);
  std::string text = "book\t" + book + "\t" + number_text(record.switched) + "\t" +
                     number_text(record.records) + "\n";
  if (!record.text_encoding.empty()) {
    text += "text\t" + book + "\t" + field(record.text_encoding) + "\n";
  }
  for (const SourceFile& source : record.sources) {
    text += "source\t" + book + "\t" + source_fields(source) + "\n";
  }
  for (const FileIdentity& file : record.files) {
    text += "file\t" + book + "\t" + field(file.name) + "\t" + number_text(file.size) + "\t" +
            number_text(file.modified) + "\t" + hex_text(file.checksum) + "\n";
  }
  return text;
}

// Reads the source line `f` (its fields after the book's) into `source`.
bool read_source(const std::vector<std::string_view>& f, SourceFile& source) {
  if (f.size() != 9) return false;
  const std::optional<int64_t> modified = number(f[6]);
  const std::optional<int64_t> size = number(f[7]);
  if (!modified || !size) return false;
  source.path = std::string(f[2]);
  source.name = std::string(f[3]);
  source.stamp = FileStamp{std::string(f[8]), std::string(f[4]), std::string(f[5]), *modified,
                           *size};
  return true;
}

bool read_identity(const std::vector<std::string_view>& f, FileIdentity& file) {
  if (f.size() != 6) return false;
  const std::optional<int64_t> size = number(f[3]);
  const std::optional<int64_t> modified = number(f[4]);
  const std::optional<uint64_t> checksum = hex_number(f[5]);
  if (!size || !modified || !checksum) return false;
  file = FileIdentity{std::string(f[2]), *size, *modified, *checksum};
  return true;
}

}  // namespace

std::optional<FileIdentity> identify_file(System& system, const std::string& root,
                                          const std::string& name, std::string* error) {
  FileIdentity identity;
  identity.name = name;
  const std::string path = root + "/" + name;
  // Read as a write of it would reach it: no link but the owner's, no
  // FIFO, nothing of another user's when root runs it.
  Descriptor fd = open_installation_file(system, path, installation_owner(system, root), error);
  if (!fd.is_open()) {
    if (errno == ENOENT) return identity;
    return std::nullopt;
  }
  FileStatus st;
  system.status_of(fd.get(), &st);
  const std::unique_ptr<ByteSource> source = descriptor_source(system, std::move(fd), path);
  // 64-bit FNV-1a over every byte.
  uint64_t hash = 0xcbf29ce484222325u;
  int64_t size = 0;
  std::vector<char> buffer(1 << 16);
  int64_t got;
  while ((got = source->read(buffer.data(), buffer.size())) > 0) {
    for (int64_t i = 0; i < got; ++i) {
      hash = (hash ^ static_cast<unsigned char>(buffer[static_cast<size_t>(i)])) *
             0x100000001b3u;
    }
    size += got;
  }
  if (got < 0) {
    *error = source->error();
    return std::nullopt;
  }
  identity.size = size;
  // The time of the file clock, as the records have always held it.
  const std::chrono::sys_time<std::chrono::nanoseconds> modified{
      std::chrono::seconds(st.modified) + std::chrono::nanoseconds(st.modified_nanoseconds)};
  identity.modified = std::chrono::file_clock::from_sys(modified).time_since_epoch().count();
  identity.checksum = hash;
  return identity;
}

std::string identity_difference(const FileIdentity& recorded, const FileIdentity& now) {
  if (now.size < 0) return recorded.size < 0 ? "" : "is missing";
  if (recorded.size < 0) return "was made since";
  if (now.size != recorded.size) {
    return "holds " + with_commas(now.size) + " bytes, not " + with_commas(recorded.size);
  }
  if (now.modified != recorded.modified) return "was modified since";
  if (now.checksum != recorded.checksum) return "holds other bytes";
  return "";
}

std::string book_difference(System& system, const std::string& root, const BookRecord& record) {
  for (const FileIdentity& recorded : record.files) {
    std::string error;
    const std::optional<FileIdentity> now = identify_file(system, root, recorded.name, &error);
    if (!now) return recorded.name + " cannot be read (" + error + ")";
    const std::string difference = identity_difference(recorded, *now);
    if (!difference.empty()) return recorded.name + " " + difference;
  }
  return "";
}

bool same_sources(const std::vector<SourceFile>& a, const std::vector<SourceFile>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const FileStamp& x = a[i].stamp;
    const FileStamp& y = b[i].stamp;
    if (a[i].name != b[i].name || x.etag != y.etag || x.modified != y.modified ||
        x.size != y.size) {
      return false;
    }
  }
  return true;
}

const char* result_word(RunRecord::Result result) {
  switch (result) {
    case RunRecord::Result::kSucceeded: return "succeeded";
    case RunRecord::Result::kFailed: return "failed";
    case RunRecord::Result::kRefused: return "refused";
  }
  return "failed";
}

std::vector<BookRecord> parse_book_records(std::string_view text) {
  std::vector<BookRecord> records;
  for (const std::string_view line : record_lines(text)) {
    const std::vector<std::string_view> f = fields_of(line);
    if (f.size() < 2) continue;
    if (f[0] == "book") {
      if (f[1] != "us" && f[1] != "canada") continue;
      const std::optional<int64_t> switched = f.size() == 4 ? number(f[2]) : std::nullopt;
      const std::optional<int64_t> count = f.size() == 4 ? number(f[3]) : std::nullopt;
      if (switched && count) records.push_back({std::string(f[1]), {}, {}, *count, *switched});
      continue;
    }
    // A source or file line belongs to the book line before it.
    if (records.empty() || records.back().book != f[1]) continue;
    BookRecord& record = records.back();
    // Names are data read back from the cache: a download is a plain name
    // in the cache, a file one of the book's own names below ROOT; any
    // other is no line of the record.
    if (f[0] == "source") {
      SourceFile source;
      if (read_source(f, source) && is_plain_name(source.name)) {
        record.sources.push_back(std::move(source));
      }
    } else if (f[0] == "file") {
      FileIdentity file;
      const std::vector<std::string> names = book_file_names(record.book);
      if (read_identity(f, file) &&
          std::find(names.begin(), names.end(), file.name) != names.end()) {
        record.files.push_back(std::move(file));
      }
    } else if (f[0] == "text" && f.size() == 3) {
      record.text_encoding = std::string(f[2]);
    }
  }
  // A book without its files tells nothing.
  std::erase_if(records, [](const BookRecord& r) { return r.sources.empty() || r.files.empty(); });
  return records;
}

std::string book_records_text(const std::vector<BookRecord>& records) {
  std::string text =
      "# What talven-book update switched in, by book: the downloads each was made\n"
      "# from and the files it wrote (size, modification time, checksum).\n";
  for (const BookRecord& record : records) text += book_text(record);
  return text;
}

std::vector<BookRecord> read_book_records(const DownloadCache& cache) {
  return parse_book_records(cache.read_record(kBooksFile));
}

bool write_book_record(DownloadCache& cache, const BookRecord& record, std::string* error) {
  std::vector<BookRecord> records = read_book_records(cache);
  const auto same_book = [&record](const BookRecord& r) { return r.book == record.book; };
  const auto place = std::find_if(records.begin(), records.end(), same_book);
  if (place == records.end()) {
    records.push_back(record);
  } else {
    *place = record;
  }
  return cache.write_record(kBooksFile, book_records_text(records), error);
}

std::optional<RunRecord> parse_run_record(std::string_view text) {
  RunRecord record;
  bool ended = false;
  bool result = false;
  for (const std::string_view line : record_lines(text)) {
    const std::vector<std::string_view> f = fields_of(line);
    if (f.size() != 2) continue;
    if (f[0] == "ended") {
      const std::optional<int64_t> time = number(f[1]);
      if (time) record.ended = *time;
      ended = time.has_value();
    } else if (f[0] == "result") {
      for (RunRecord::Result r : {RunRecord::Result::kSucceeded, RunRecord::Result::kFailed,
                                  RunRecord::Result::kRefused}) {
        if (f[1] == result_word(r)) {
          record.result = r;
          result = true;
        }
      }
    } else if (f[0] == "message") {
      record.messages.emplace_back(f[1]);
    }
  }
  // The waiting books, each a "waiting" line and its files after it.
  for (const std::string_view line : record_lines(text)) {
    const std::vector<std::string_view> f = fields_of(line);
    if (f.size() == 4 && f[0] == "waiting") {
      for (RunRecord::Result r : {RunRecord::Result::kFailed, RunRecord::Result::kRefused}) {
        if (f[2] == result_word(r)) {
          record.waiting.push_back({std::string(f[1]), r, {}, std::string(f[3])});
        }
      }
    } else if (f.size() >= 2 && f[0] == "waits" && !record.waiting.empty() &&
               record.waiting.back().book == f[1]) {
      SourceFile source;
      if (read_source(f, source)) record.waiting.back().sources.push_back(std::move(source));
    }
  }
  if (!ended || !result) return std::nullopt;
  return record;
}

std::string run_record_text(const RunRecord& record) {
  std::string text = "# How the last talven-book update ended.\nended\t" +
                     number_text(record.ended) + "\nresult\t" + result_word(record.result) +
                     "\n";
  for (const std::string& message : record.messages) text += "message\t" + field(message) + "\n";
  for (const RunRecord::Waiting& waiting : record.waiting) {
    const std::string book = field(waiting.book);
    text += "waiting\t" + book + "\t" + result_word(waiting.result) + "\t" + field(waiting.fate) +
            "\n";
    for (const SourceFile& source : waiting.sources) {
      text += "waits\t" + book + "\t" + source_fields(source) + "\n";
    }
  }
  return text;
}

std::optional<RunRecord> read_run_record(const DownloadCache& cache) {
  return parse_run_record(cache.read_record(kRunFile));
}

bool write_run_record(DownloadCache& cache, const RunRecord& record, std::string* error) {
  return cache.write_record(kRunFile, run_record_text(record), error);
}

}  // namespace talven::tools
