#include "import_uls.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "display/dates.h"
#include "pending_file.h"
#include "search/call_key.h"

namespace talven::tools {

namespace {

namespace fs = std::filesystem;

// The longest value the record display shows of a field.
constexpr size_t kMaxShownField = 80;
// The longest record line, its line feed not counted, that the search
// handles (255 characters with the line feed).
constexpr size_t kMaxRecordText = 254;
constexpr int kRecordFields = 15;

// Fields kept per line: positions 1 to 20, of which 19 is the last read.
constexpr size_t kKeptFields = 20;

// Last 1-based position read from each file; a shorter line is malformed.
constexpr size_t kHdFieldsNeeded = 9;   // expiry date
constexpr size_t kAmFieldsNeeded = 17;  // previous operator class
constexpr size_t kEnFieldsNeeded = 19;  // ZIP code

// ---------------------------------------------------------------------------
// Reading a dump file line by line.

// Streams the lines of one file through a buffer that grows only for a line
// longer than itself.  A line given by `next` stays valid until the next
// call.
class DumpReader {
 public:
  DumpReader() : buffer_(1 << 20) {}
  ~DumpReader() {
    if (file_) std::fclose(file_);
  }
  DumpReader(const DumpReader&) = delete;
  DumpReader& operator=(const DumpReader&) = delete;

  bool open(const std::string& path, std::string* error) {
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) {
      *error = path + ": " + std::strerror(errno);
      return false;
    }
    std::error_code ec;
    uintmax_t size = fs::file_size(path, ec);
    size_ = ec ? 0 : static_cast<int64_t>(size);
    return true;
  }

  // The next line without its line end (LF, or CR LF); false at the end of
  // the file or on a read error (see `failed`).
  bool next(std::string_view& line) {
    for (;;) {
      const char* begin = buffer_.data() + start_;
      const char* feed = static_cast<const char*>(
          std::memchr(begin, '\n', filled_ - start_));
      if (feed || (at_end_ && start_ < filled_)) {
        size_t length = feed ? static_cast<size_t>(feed - begin) : filled_ - start_;
        start_ += length + (feed ? 1 : 0);
        consumed_ += static_cast<int64_t>(length + (feed ? 1 : 0));
        if (length > 0 && begin[length - 1] == '\r') --length;
        line = std::string_view(begin, length);
        ++line_number_;
        return true;
      }
      if (at_end_) return false;
      // Keep the unfinished line at the front and fill up behind it.
      std::memmove(buffer_.data(), begin, filled_ - start_);
      filled_ -= start_;
      start_ = 0;
      if (filled_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
      size_t got = std::fread(buffer_.data() + filled_, 1,
                              buffer_.size() - filled_, file_);
      filled_ += got;
      if (got == 0) {
        at_end_ = true;
        if (std::ferror(file_)) failed_ = true;
      }
    }
  }

  int64_t line_number() const { return line_number_; }
  int64_t consumed() const { return consumed_; }
  int64_t size() const { return size_; }
  bool failed() const { return failed_; }

 private:
  std::FILE* file_ = nullptr;
  std::vector<char> buffer_;
  size_t start_ = 0;   // first byte not yet handed out
  size_t filled_ = 0;  // bytes of the buffer holding file data
  bool at_end_ = false;
  bool failed_ = false;
  int64_t line_number_ = 0;
  int64_t consumed_ = 0;
  int64_t size_ = 0;
};

// The fields of a line split at '|': `at(n)` is 1-based position n ("" past
// the ones kept), `count` the number of fields in the whole line.
struct Fields {
  std::array<std::string_view, kKeptFields> kept;
  size_t count = 0;
  std::string_view at(size_t position) const {
    return position >= 1 && position <= kKeptFields ? kept[position - 1]
                                                    : std::string_view();
  }
};

Fields split_fields(std::string_view line) {
  Fields fields;
  size_t begin = 0;
  for (;;) {
    size_t bar = line.find('|', begin);
    std::string_view field = line.substr(begin, bar == std::string_view::npos
                                                    ? std::string_view::npos
                                                    : bar - begin);
    if (fields.count < kKeptFields) fields.kept[fields.count] = field;
    ++fields.count;
    if (bar == std::string_view::npos) return fields;
    begin = bar + 1;
  }
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A system identifier: 1 to 18 decimal digits.
std::optional<uint64_t> parse_system_id(std::string_view text) {
  text = trim(text);
  if (text.empty() || text.size() > 18) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

// A value as a book field holds it: commas and control bytes become spaces
// (the format has no quoting, and the build refuses NUL, CR and 0x1A), the
// ends are trimmed and the text is cut to what the display shows.
std::string book_value(std::string_view text) {
  text = trim(text);
  std::string value(text.substr(0, kMaxShownField));
  for (char& c : value) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (c == ',' || byte < 0x20 || byte == 0x7f) c = ' ';
  }
  while (!value.empty() && value.back() == ' ') value.pop_back();
  return value;
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// The six-character US key of `call` (already trimmed) into `key` (7 bytes,
// terminated), using the program's own key form.  False when the call does
// not have the US form or goes on after its third suffix letter, which the
// key could not hold.
bool us_call_key(std::string_view call, char key[7]) {
  if (call.empty() || call.size() > 6) return false;
  std::string text = upper(call);
  char holder[kKeyHolderSize] = {};
  if (normalize_us_call(holder, text.c_str()) != 1) return false;
  size_t used = (holder[1] == ' ' ? 1 : 2) + 1;
  for (int i = 3; i < 6; ++i) used += holder[i] != ' ' ? 1 : 0;
  if (used != text.size()) return false;
  std::memcpy(key, holder, 6);
  key[6] = '\0';
  return true;
}

// A date MM/DD/YYYY as YYYYMMDD, or nullopt.
std::optional<uint32_t> parse_dump_date(std::string_view text) {
  if (text.size() != 10 || text[2] != '/' || text[5] != '/') return std::nullopt;
  auto digits = [&](size_t from, size_t n) -> int {
    int value = 0;
    for (size_t i = from; i < from + n; ++i) {
      if (text[i] < '0' || text[i] > '9') return -1;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  int month = digits(0, 2), day = digits(3, 2), year = digits(6, 4);
  if (month < 1 || month > 12 || day < 1 || year < 1) return std::nullopt;
  static constexpr int kDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int length = kDays[month] + (month == 2 && leap ? 1 : 0);
  if (day > length) return std::nullopt;
  return static_cast<uint32_t>(year * 10000 + month * 100 + day);
}

// YYYYMMDD as YYDDD, the day counted the way the display counts it back.
std::string yyddd_of(uint32_t date) {
  int year = static_cast<int>(date / 10000), month = static_cast<int>(date / 100 % 100),
      day = static_cast<int>(date % 100);
  static constexpr int kDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int16_t yy = static_cast<int16_t>(year % 100);
  int number = day;
  for (int m = 1; m < month; ++m) number += kDays[m] + (m == 2 && is_leap_year(yy) ? 1 : 0);
  char text[8];
  std::snprintf(text, sizeof text, "%02d%03d", yy, number);
  return text;
}

// ---------------------------------------------------------------------------
// What is kept per licence.

// An active licence from HD.dat.
struct Licence {
  uint64_t system_id = 0;
  uint32_t grant = 0;       // YYYYMMDD, 0 when the dump gives none
  uint32_t hd_line = 0;     // line number in HD.dat
  char key[7] = {};         // US key, terminated
  char call[7] = {};        // the call in capitals, terminated
  char grant_text[6] = {};  // YYDDD or empty
  char expiry_text[6] = {};
};

// What AM.dat adds to a chosen licence.
struct AmateurPart {
  bool present = false;
  char operator_class[2] = {};
  char previous_class[2] = {};
  uint32_t am_line = 0;
  std::string previous_call;  // book_value, capitals
};

// A later grant sorts first; of equal grants the higher system identifier
// (the newer licence) does.
bool granted_later(const Licence& a, const Licence& b) {
  if (a.grant != b.grant) return a.grant > b.grant;
  return a.system_id > b.system_id;
}

class Malformed {
 public:
  explicit Malformed(UlsStats& stats) : stats_(stats) {}
  void add(const std::string& file, int64_t line, const std::string& why) {
    ++stats_.malformed;
    if (stats_.malformed_lines.size() < kMaxListedMalformed) {
      stats_.malformed_lines.push_back(file + ":" + std::to_string(line) + ": " + why);
    }
  }

 private:
  UlsStats& stats_;
};

// Checks the record type and the system identifier; on failure says why.
std::optional<uint64_t> check_line(const Fields& fields, const char* type,
                                   size_t needed, std::string* why) {
  if (fields.count < needed) {
    *why = std::to_string(fields.count) + " fields, " + std::to_string(needed) +
           " needed";
    return std::nullopt;
  }
  if (trim(fields.at(1)) != type) {
    *why = "record type \"" + book_value(fields.at(1)) + "\", not " + type;
    return std::nullopt;
  }
  std::optional<uint64_t> id = parse_system_id(fields.at(2));
  if (!id) *why = "system identifier \"" + book_value(fields.at(2)) + "\" is not a number";
  return id;
}

// The file of `dir` whose name equals `name` without regard to case (the
// exact spelling first), or "".
std::string find_dump_file(const std::string& dir, const std::string& name) {
  std::error_code ec;
  if (fs::is_regular_file(fs::path(dir) / name, ec)) return (fs::path(dir) / name).string();
  std::vector<std::string> matches;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
    std::string found = entry.path().filename().string();
    if (upper(found) == upper(name) && entry.is_regular_file(ec)) {
      matches.push_back(entry.path().string());
    }
  }
  std::sort(matches.begin(), matches.end());
  return matches.empty() ? "" : matches.front();
}

std::string with_commas(int64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Cuts the longest fields (never the call or the dates) until the joined
// line is at most kMaxRecordText characters.
void fit_line(std::array<std::string, kRecordFields>& fields) {
  size_t total = kRecordFields - 1;
  for (const std::string& field : fields) total += field.size();
  while (total > kMaxRecordText) {
    size_t longest = 1;
    for (size_t i = 1; i < fields.size(); ++i) {
      if (i == 6 || i == 7) continue;
      if (fields[i].size() > fields[longest].size()) longest = i;
    }
    fields[longest].pop_back();
    --total;
  }
  // A cut can leave a space at a field's end; the key keeps its spaces.
  for (size_t i = 1; i < fields.size(); ++i) {
    while (!fields[i].empty() && fields[i].back() == ' ') fields[i].pop_back();
  }
}

std::string join_fields(const std::array<std::string, kRecordFields>& fields) {
  std::string line;
  line.reserve(128);
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ',';
    line += fields[i];
  }
  return line;
}

// Progress over one file, every 65,536 lines.
void show_progress(Progress& progress, const DumpReader& reader) {
  if ((reader.line_number() & 0xffff) == 0) progress.update(reader.consumed(), reader.size());
}

}  // namespace

// ---------------------------------------------------------------------------

std::optional<std::string> uls_date_to_yyddd(std::string_view date) {
  date = trim(date);
  if (date.empty()) return std::string();
  std::optional<uint32_t> parsed = parse_dump_date(date);
  if (!parsed) return std::nullopt;
  return yyddd_of(*parsed);
}

const char* operator_class_word(std::string_view letter) {
  letter = trim(letter);
  if (letter.size() != 1) return "";
  switch (letter[0]) {
    case 'E': case 'e': return "EXTRA";
    case 'A': case 'a': return "ADV";
    case 'G': case 'g': return "GEN";
    case 'T': case 't': return "TECH";
    case 'P': case 'p': return "TECH+";
    case 'N': case 'n': return "NOVICE";
    default: return "";
  }
}

std::string zip_text(std::string_view zip) {
  zip = trim(zip);
  bool nine_digits = zip.size() == 9 &&
                     std::all_of(zip.begin(), zip.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!nine_digits) return std::string(zip);
  return std::string(zip.substr(0, 5)) + "-" + std::string(zip.substr(5));
}

bool read_uls_dump(const std::string& dump_dir, UlsImport& out,
                   std::string* error, bool progress_on) {
  UlsStats& stats = out.stats;
  Malformed malformed(stats);
  std::error_code ec;
  if (!fs::is_directory(dump_dir, ec)) {
    *error = dump_dir + ": not a directory";
    return false;
  }
  const char* kNames[3] = {"HD.dat", "AM.dat", "EN.dat"};
  std::string paths[3], names[3];
  for (int i = 0; i < 3; ++i) {
    paths[i] = find_dump_file(dump_dir, kNames[i]);
    if (paths[i].empty()) {
      *error = dump_dir + ": no " + kNames[i] +
               " (the dump needs HD.dat, AM.dat and EN.dat; names are matched "
               "without regard to case); nothing was written";
      return false;
    }
    names[i] = fs::path(paths[i]).filename().string();
  }
  Progress progress;
  progress.enabled = progress_on;
  std::string_view line;
  std::string why;

  // HD.dat: every active licence whose call has the US form.
  std::vector<Licence> active;
  {
    DumpReader reader;
    if (!reader.open(paths[0], error)) return false;
    progress.start("reading " + names[0]);
    while (reader.next(line)) {
      show_progress(progress, reader);
      if (trim(line).empty()) continue;
      Fields fields = split_fields(line);
      std::optional<uint64_t> id = check_line(fields, "HD", kHdFieldsNeeded, &why);
      if (!id) {
        malformed.add(names[0], reader.line_number(), why);
        continue;
      }
      if (trim(fields.at(6)) != "A") {
        ++stats.licences_read;
        ++stats.inactive;
        continue;
      }
      std::optional<uint32_t> grant, expiry;
      std::string_view grant_text = trim(fields.at(8)), expiry_text = trim(fields.at(9));
      if (!grant_text.empty() && !(grant = parse_dump_date(grant_text))) {
        malformed.add(names[0], reader.line_number(),
                      "grant date \"" + book_value(grant_text) + "\" is not MM/DD/YYYY");
        continue;
      }
      if (!expiry_text.empty() && !(expiry = parse_dump_date(expiry_text))) {
        malformed.add(names[0], reader.line_number(),
                      "expiry date \"" + book_value(expiry_text) + "\" is not MM/DD/YYYY");
        continue;
      }
      ++stats.licences_read;
      Licence licence;
      std::string_view call = trim(fields.at(5));
      if (!us_call_key(call, licence.key)) {
        ++stats.bad_call;
        continue;
      }
      licence.system_id = *id;
      licence.grant = grant ? *grant : 0;
      licence.hd_line = static_cast<uint32_t>(reader.line_number());
      std::string capitals = upper(call);
      std::memcpy(licence.call, capitals.data(), capitals.size());
      if (grant) std::memcpy(licence.grant_text, yyddd_of(*grant).c_str(), 5);
      if (expiry) std::memcpy(licence.expiry_text, yyddd_of(*expiry).c_str(), 5);
      active.push_back(licence);
    }
    progress.finish();
    if (reader.failed()) {
      *error = paths[0] + ": read error";
      return false;
    }
  }

  // One system identifier belongs to one licence: a later HD line that
  // gives an active licence's identifier again is malformed.
  std::stable_sort(active.begin(), active.end(), [](const Licence& a, const Licence& b) {
    return a.system_id < b.system_id;
  });
  {
    size_t kept = 0;
    for (size_t i = 0; i < active.size(); ++i) {
      if (kept > 0 && active[kept - 1].system_id == active[i].system_id) {
        --stats.licences_read;
        malformed.add(names[0], active[i].hd_line,
                      "system identifier " + std::to_string(active[i].system_id) +
                          " already given at line " + std::to_string(active[kept - 1].hd_line));
        continue;
      }
      active[kept++] = active[i];
    }
    active.resize(kept);
  }

  // Of several active licences for one call the latest grant holds it.
  std::sort(active.begin(), active.end(), [](const Licence& a, const Licence& b) {
    int order = std::memcmp(a.key, b.key, 6);
    if (order != 0) return order < 0;
    return granted_later(a, b);
  });
  {
    size_t kept = 0;
    for (size_t i = 0; i < active.size(); ++i) {
      if (kept > 0 && std::memcmp(active[kept - 1].key, active[i].key, 6) == 0) {
        ++stats.superseded;
        continue;
      }
      active[kept++] = active[i];
    }
    active.resize(kept);
    active.shrink_to_fit();
  }
  std::sort(active.begin(), active.end(), [](const Licence& a, const Licence& b) {
    return a.system_id < b.system_id;
  });
  auto find_licence = [&active](uint64_t id) -> int64_t {
    auto at = std::lower_bound(active.begin(), active.end(), id,
                               [](const Licence& l, uint64_t v) { return l.system_id < v; });
    if (at == active.end() || at->system_id != id) return -1;
    return at - active.begin();
  };

  // AM.dat: class and previous call of each chosen licence.
  std::vector<AmateurPart> amateur(active.size());
  {
    DumpReader reader;
    if (!reader.open(paths[1], error)) return false;
    progress.start("reading " + names[1]);
    while (reader.next(line)) {
      show_progress(progress, reader);
      if (trim(line).empty()) continue;
      Fields fields = split_fields(line);
      std::optional<uint64_t> id = check_line(fields, "AM", kAmFieldsNeeded, &why);
      if (!id) {
        malformed.add(names[1], reader.line_number(), why);
        continue;
      }
      int64_t index = find_licence(*id);
      if (index < 0) continue;
      AmateurPart& part = amateur[index];
      if (part.present) {
        malformed.add(names[1], reader.line_number(),
                      "system identifier " + std::to_string(*id) + " already given at line " +
                          std::to_string(part.am_line));
        continue;
      }
      part.present = true;
      part.am_line = static_cast<uint32_t>(reader.line_number());
      std::string_view op = trim(fields.at(6)), previous_op = trim(fields.at(17));
      if (op.size() == 1) part.operator_class[0] = op[0];
      if (previous_op.size() == 1) part.previous_class[0] = previous_op[0];
      part.previous_call = upper(book_value(fields.at(16)));
    }
    progress.finish();
    if (reader.failed()) {
      *error = paths[1] + ": read error";
      return false;
    }
  }

  // EN.dat: names and address; the record line is made here.
  std::vector<RecordLine> records(active.size());
  {
    DumpReader reader;
    if (!reader.open(paths[2], error)) return false;
    progress.start("reading " + names[2]);
    std::array<std::string, kRecordFields> f;
    while (reader.next(line)) {
      show_progress(progress, reader);
      if (trim(line).empty()) continue;
      Fields fields = split_fields(line);
      std::optional<uint64_t> id = check_line(fields, "EN", kEnFieldsNeeded, &why);
      if (!id) {
        malformed.add(names[2], reader.line_number(), why);
        continue;
      }
      int64_t index = find_licence(*id);
      if (index < 0) continue;
      RecordLine& record = records[index];
      if (!record.text.empty()) {
        malformed.add(names[2], reader.line_number(),
                      "system identifier " + std::to_string(*id) + " already given at " +
                          record.origin);
        continue;
      }
      const Licence& licence = active[index];
      const AmateurPart& part = amateur[index];
      f[0] = licence.key;
      f[1] = book_value(fields.at(11));
      if (f[1].empty()) f[1] = book_value(fields.at(8));
      f[2] = book_value(fields.at(12));
      f[3] = book_value(fields.at(9));
      f[4] = book_value(fields.at(10));
      f[5].clear();
      f[6] = licence.grant_text;
      f[7] = licence.expiry_text;
      f[8] = book_value(fields.at(16));
      f[9] = book_value(fields.at(17));
      f[10] = book_value(fields.at(18));
      f[11] = book_value(zip_text(fields.at(19)));
      f[12] = operator_class_word(part.operator_class);
      f[13] = part.previous_call;
      f[14] = operator_class_word(part.previous_class);
      fit_line(f);
      record.text = join_fields(f);
      record.origin = names[2] + ":" + std::to_string(reader.line_number());
    }
    progress.finish();
    if (reader.failed()) {
      *error = paths[2] + ": read error";
      return false;
    }
  }

  // The keys the book holds, to tell which previous calls are free.
  std::vector<std::array<char, 6>> held;
  held.reserve(active.size());
  for (size_t i = 0; i < active.size(); ++i) {
    if (records[i].text.empty()) {
      ++stats.without_entity;
      continue;
    }
    std::array<char, 6> key;
    std::memcpy(key.data(), active[i].key, 6);
    held.push_back(key);
    if (!amateur[i].present) ++stats.without_amateur;
  }
  std::sort(held.begin(), held.end());

  // Previous calls that no record holds become cross-references; of several
  // licences naming one old call the latest grant gets it.
  struct Reference {
    std::array<char, 6> key;
    uint32_t index;
  };
  std::vector<Reference> references;
  for (size_t i = 0; i < active.size(); ++i) {
    if (records[i].text.empty() || amateur[i].previous_call.empty()) continue;
    Reference reference;
    char key[7];
    if (!us_call_key(amateur[i].previous_call, key)) {
      ++stats.previous_bad;
      continue;
    }
    std::memcpy(reference.key.data(), key, 6);
    if (std::binary_search(held.begin(), held.end(), reference.key)) {
      // Held again, by another licence or (unchanged call) by this one.
      ++stats.previous_held;
      continue;
    }
    reference.index = static_cast<uint32_t>(i);
    references.push_back(reference);
  }
  std::sort(references.begin(), references.end(),
            [&active](const Reference& a, const Reference& b) {
              if (a.key != b.key) return a.key < b.key;
              return granted_later(active[a.index], active[b.index]);
            });

  out.lines.reserve(held.size() + references.size());
  for (RecordLine& record : records) {
    if (!record.text.empty()) out.lines.push_back(std::move(record));
  }
  stats.records_written = static_cast<int64_t>(out.lines.size());
  records = std::vector<RecordLine>();
  for (size_t i = 0; i < references.size(); ++i) {
    if (i > 0 && references[i].key == references[i - 1].key) {
      ++stats.previous_claimed;
      continue;
    }
    const uint32_t index = references[i].index;
    RecordLine line;
    line.text = std::string(references[i].key.data(), 6) + "," + active[index].call;
    line.origin = names[1] + ":" + std::to_string(amateur[index].am_line);
    out.lines.push_back(std::move(line));
    ++stats.cross_references;
  }
  return true;
}

void print_uls_stats(const UlsStats& s) {
  auto row = [](const char* label, int64_t n) {
    std::fprintf(stderr, "  %-52s %12s\n", label, with_commas(n).c_str());
  };
  std::fputs("talven-book import-uls:\n", stderr);
  row("licences read (HD lines)", s.licences_read);
  row("skipped: not active", s.inactive);
  row("skipped: call not in the US key form", s.bad_call);
  row("skipped: a later grant holds the same call", s.superseded);
  row("skipped: active, but no EN line", s.without_entity);
  row("skipped: malformed lines (all files)", s.malformed);
  row("records written", s.records_written);
  row("  of them without an AM line (no class)", s.without_amateur);
  row("cross-references written (previous calls)", s.cross_references);
  row("previous calls held again: no cross-reference", s.previous_held);
  row("previous calls not in the US key form", s.previous_bad);
  row("previous calls named by a later grant too", s.previous_claimed);
  for (const std::string& message : s.malformed_lines) {
    std::fprintf(stderr, "malformed: %s\n", message.c_str());
  }
  if (s.malformed > static_cast<int64_t>(s.malformed_lines.size())) {
    std::fprintf(stderr, "malformed: %s more lines not listed\n",
                 with_commas(s.malformed - static_cast<int64_t>(s.malformed_lines.size())).c_str());
  }
}

namespace {

constexpr const char* kImportHelp =
    "Usage: talven-book import-uls DUMP_DIR ROOT [--block-size N]\n"
    "       talven-book import-uls --write-synthetic-dump DIR COUNT\n"
    "\n"
    "Builds the US callbook ROOT/CALLBK/CALLBKC.DAT and its block index\n"
    "ROOT/CALLBK/CALLBKC.IDX from the public US amateur licence dump in\n"
    "DUMP_DIR: the pipe-separated files HD.dat, AM.dat and EN.dat, joined on\n"
    "their unique system identifier (field 2); names are matched without\n"
    "regard to case, lines may end with CR LF, and fields past the ones read\n"
    "are ignored.  The other books and the WP files are left as they are.\n"
    "\n"
    "Each active licence (HD status A) becomes one record; of several active\n"
    "licences for one call the latest grant is taken.  Record fields: 0 the\n"
    "call, 1 last name (or entity name, for clubs), 2 suffix, 3 first name,\n"
    "4 middle initial, 5 empty, 6 grant and 7 expiry date as YYDDD, 8 street,\n"
    "9 city, 10 state, 11 ZIP (nine digits as 12345-6789), 12 operator class,\n"
    "13 previous call, 14 previous class.  Classes: E EXTRA, A ADV, G GEN,\n"
    "T TECH, P TECH+, N NOVICE.  Commas inside values become spaces, and long\n"
    "fields are cut so that every line stays under 256 characters.  A\n"
    "previous call that no record holds becomes a cross-reference to the\n"
    "station's current call, so looking the old call up finds the station.\n"
    "\n"
    "Counts of licences read, records and cross-references written, and\n"
    "lines skipped by reason (inactive, call not in the US form, superseded,\n"
    "malformed with FILE:LINE) go to standard error, with progress when it is\n"
    "a terminal.  A malformed line is skipped; a missing file is an error and\n"
    "nothing is written.  The book is written beside its place and renamed\n"
    "into it, as talven-book build does.\n"
    "\n"
    "  --block-size N   bytes per block of the US book (1 to 99999999); by\n"
    "                   default the smallest power of two from 4096 up that\n"
    "                   keeps the index within 32767 entries\n"
    "  --write-synthetic-dump DIR COUNT\n"
    "                   writes a deterministic dump of COUNT active licences\n"
    "                   (with inactive, superseded and malformed lines) in the\n"
    "                   public layout to DIR, for measuring the import\n"
    "\n"
    "Exit status: 0 when the book was written, 1 when a file is missing or\n"
    "cannot be read or the book cannot be written, 2 on a usage error.\n";

bool parse_count(const std::string& text, int64_t low, int64_t high, int64_t* value) {
  char* end = nullptr;
  errno = 0;
  long long n = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || errno != 0 || n < low || n > high) return false;
  *value = n;
  return true;
}

}  // namespace

int run_import_uls(const Args& args) {
  if (wants_help(args)) {
    std::fputs(kImportHelp, stdout);
    return kToolOk;
  }
  const char* kName = "import-uls";
  if (!args.empty() && args[0] == "--write-synthetic-dump") {
    int64_t count = 0;
    if (args.size() != 3 || !parse_count(args[2], 1, 10000000, &count)) {
      return usage_error(kName, "--write-synthetic-dump takes DIR and a COUNT from 1 to 10000000");
    }
    std::string error;
    if (!write_synthetic_uls_dump(args[1], count, &error)) {
      std::fprintf(stderr, "talven-book import-uls: %s\n", error.c_str());
      return kToolProblems;
    }
    return kToolOk;
  }
  std::vector<std::string> places;
  BuildOptions options;
  options.progress = progress_wanted();
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--block-size") {
      if (i + 1 >= args.size() || !parse_count(args[i + 1], 1, 99999999, &options.block_size)) {
        return usage_error(kName, "--block-size takes a number from 1 to 99999999");
      }
      ++i;
    } else if (!args[i].empty() && args[i][0] == '-') {
      return usage_error(kName, "unknown option " + args[i]);
    } else {
      places.push_back(args[i]);
    }
  }
  if (places.size() != 2) return usage_error(kName, "needs DUMP_DIR and ROOT");

  UlsImport imported;
  std::string error;
  if (!read_uls_dump(places[0], imported, &error, options.progress)) {
    std::fprintf(stderr, "talven-book import-uls: %s\n", error.c_str());
    return kToolProblems;
  }
  print_uls_stats(imported.stats);
  BookLines books;
  books[BOOK_US] = std::move(imported.lines);
  BuildResult result = build_books(places[1], books, options);
  if (!result.ok()) {
    report_problems(result.problems);
    std::fputs("talven-book import-uls: nothing was written\n", stderr);
    return kToolProblems;
  }
  for (const std::string& path : result.written) std::printf("wrote %s\n", path.c_str());
  std::printf("block size %lld, %lld index entries\n",
              static_cast<long long>(result.block_size),
              static_cast<long long>(result.entry_count));
  return kToolOk;
}

}  // namespace talven::tools
