#include "uls/import_uls.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <unordered_map>

#include "base/ascii.h"
#include "base/text.h"
#include "format/call_key.h"
#include "io/line_reader.h"
#include "io/named_files.h"
#include "io/progress.h"
#include "records/record_fields.h"
#include "system/paths.h"
#include "uls/uls_fields.h"

namespace talven::tools {

namespace {

// The files of a dump that make a callbook, and the counts member.
enum class DumpFile { kHd = 0, kAm = 1, kEn = 2 };
constexpr std::array<DumpFile, 3> kDumpFiles = {DumpFile::kHd, DumpFile::kAm, DumpFile::kEn};
constexpr const char* kDumpFileNames[] = {"HD.dat", "AM.dat", "EN.dat"};
constexpr size_t kCountsMember = 3;

// The counts member is a few hundred bytes; one larger than this is not it.
constexpr size_t kMaxCountsBytes = size_t{1} << 16;

// A source of the dump: a directory of unpacked files or the zip.
class DumpSource {
 public:
  bool open(System& system, const std::string& path, const SourceOpener& opener,
            std::string* error) {
    path_ = path;
    if (opener) files_.open_with(opener);
    return files_.open_present(system, path, {"HD.dat", "AM.dat", "EN.dat", "counts"}, error);
  }
  const std::string& path() const { return path_; }
  bool has(DumpFile file) const { return files_.found(static_cast<size_t>(file)); }
  // The name of `file` in messages, also when the source does not hold it.
  std::string label(DumpFile file) const {
    const size_t i = static_cast<size_t>(file);
    if (files_.found(i)) return files_.label(i);
    const std::string name = kDumpFileNames[i];
    return files_.is_zip() ? file_name(path_) + ":" + name : joined(path_, name);
  }
  std::unique_ptr<ByteSource> stream(DumpFile file, std::string* error) {
    return files_.stream(static_cast<size_t>(file), error);
  }
  // "the zip" or "the directory", for messages.
  const char* where() const { return files_.is_zip() ? "the zip" : "the directory"; }

  // Reads the counts member, when the source holds one, into `counts`.
  // Returns false with `error` set when it cannot be read.
  bool read_counts(std::string* error) {
    if (!files_.found(kCountsMember)) return true;
    std::unique_ptr<ByteSource> stream = files_.stream(kCountsMember, error);
    if (!stream) return false;
    std::string text;
    char buffer[4096];
    for (;;) {
      const int64_t got = stream->read(buffer, sizeof buffer);
      if (got < 0) {
        *error = stream->error();
        return false;
      }
      if (got == 0) break;
      text.append(buffer, static_cast<size_t>(got));
      if (text.size() > kMaxCountsBytes) {
        *error = files_.label(kCountsMember) + ": more than " + std::to_string(kMaxCountsBytes) +
                 " bytes; not the counts member of a licence dump";
        return false;
      }
    }
    counts_ = parse_dump_counts(text);
    return true;
  }
  // The counts member read, or nullptr when the source has none.
  const DumpCounts* counts() const { return counts_ ? &*counts_ : nullptr; }

 private:
  std::string path_;
  NamedFiles files_;
  std::optional<DumpCounts> counts_;
};

// What the name and the counts member of `source`, read, tell of it.
SourceFacts facts_of(const DumpSource& source) {
  const DumpCounts* counts = source.counts();
  return {source.path(), dump_kind_of_name(source.path()),
          counts ? counts->kind() : DumpKind::kUnknown, counts ? counts->made : 0};
}

// The line feeds among `size` bytes, eight at a time: a byte of the word
// XORed with feeds is zero exactly where a feed was, the sum below leaves
// the high bit of every other byte set, and the bytes of `ones` count the
// feeds at their places, up to 255 words before they are added up.
int64_t count_feeds(const char* bytes, size_t size) {
  constexpr uint64_t kFeeds = 0x0a0a0a0a0a0a0a0aULL;
  constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fULL;
  constexpr uint64_t kLowBits = 0x0101010101010101ULL;
  constexpr uint64_t kEvenBytes = 0x00ff00ff00ff00ffULL;
  constexpr uint64_t kLowPairs = 0x0001000100010001ULL;
  int64_t feeds = 0;
  size_t i = 0;
  while (i + 8 <= size) {
    uint64_t ones = 0;
    for (int n = 0; n < 255 && i + 8 <= size; ++n, i += 8) {
      uint64_t word;
      std::memcpy(&word, bytes + i, 8);
      const uint64_t x = word ^ kFeeds;
      const uint64_t not_zero = ((x & kLow7) + kLow7) | x;
      ones += (~not_zero >> 7) & kLowBits;
    }
    // Bytes summed in pairs, then the four sums of at most 510 each.
    const uint64_t pairs = (ones & kEvenBytes) + ((ones >> 8) & kEvenBytes);
    feeds += static_cast<int64_t>((pairs * kLowPairs) >> 48);
  }
  for (; i < size; ++i) feeds += bytes[i] == '\n';
  return feeds;
}

// A stream that counts the line feeds passing through it, as `wc -l`
// counts them for the counts member.
class LineFeedCounter : public ByteSource {
 public:
  explicit LineFeedCounter(std::unique_ptr<ByteSource> inner) : inner_(std::move(inner)) {}
  int64_t read(char* buffer, size_t count) override {
    const int64_t got = inner_->read(buffer, count);
    if (got < 0) {
      error_ = inner_->error();
    } else {
      feeds_ += count_feeds(buffer, static_cast<size_t>(got));
    }
    return got;
  }
  int64_t size() const override { return inner_->size(); }
  int64_t feeds() const { return feeds_; }

 private:
  std::unique_ptr<ByteSource> inner_;
  int64_t feeds_ = 0;
};

// Last 1-based position read from each file; a shorter line is malformed.
size_t fields_needed(DumpFile file) {
  switch (file) {
    case DumpFile::kAm: return 17;  // previous operator class
    case DumpFile::kEn: return 19;  // ZIP code
    case DumpFile::kHd: break;
  }
  return 9;  // expiry date
}

const char* record_type(DumpFile file) {
  switch (file) {
    case DumpFile::kAm: return "AM";
    case DumpFile::kEn: return "EN";
    case DumpFile::kHd: break;
  }
  return "HD";
}

// An active licence from HD.dat: 32 bytes.
struct Licence {
  uint64_t system_id = 0;
  uint32_t grant = 0;    // YYYYMMDD, 0 when the dump gives none
  uint32_t expiry = 0;   // YYYYMMDD, 0 when the dump gives none
  CallKey key;           // US key
  uint8_t source = 0;    // the source its lines came from
  uint32_t hd_line = 0;  // line number in that source's HD.dat
};

// What AM.dat adds to a chosen licence: 20 bytes.  A previous call longer
// than the place here (calls have at most six characters; the dump holds
// other text now and then) is kept aside.
constexpr size_t kPreviousInline = 10;
struct Amateur {
  char previous[kPreviousInline] = {};
  uint8_t previous_length = 0;  // kPreviousInline + 1: kept aside
  char operator_class = 0;
  char previous_class = 0;
  uint8_t source = 0;
  bool present = false;
  uint32_t am_line = 0;
};

// A later grant sorts first; of equal grants the higher system identifier
// (the newer licence) does.
bool granted_later(const Licence& a, const Licence& b) {
  if (a.grant != b.grant) return a.grant > b.grant;
  return a.system_id > b.system_id;
}

bool key_before(const CallKey& a, const CallKey& b) {
  return std::memcmp(a.bytes.data(), b.bytes.data(), a.bytes.size()) < 0;
}

// The call a key stands for, as written: the key without its spaces.
std::string call_of(const CallKey& key) {
  std::string call;
  for (char c : key.bytes) {
    if (c != ' ') call += c;
  }
  return call;
}

// Counts malformed lines per file and keeps the first messages.
class Malformed {
 public:
  explicit Malformed(UlsStats& stats) : stats_(stats) {}
  void add(FileTally& tally, int64_t line, const std::string& why) {
    ++tally.malformed;
    stats_.malformed.add(tally.name, line, why);
  }

 private:
  UlsStats& stats_;
};

// Checks the field count, the record type and the system identifier; on
// failure says why, with the call when the line holds one.
std::optional<uint64_t> check_line(const Fields& fields, DumpFile file, std::string* why) {
  const size_t needed = fields_needed(file);
  std::optional<uint64_t> id;
  if (fields.count < needed) {
    *why = std::to_string(fields.count) + " fields, " + std::to_string(needed) + " needed";
  } else if (trim_blanks(fields.at(1)) != record_type(file)) {
    *why = "record type \"" + book_value(fields.at(1)) + "\", not " + record_type(file);
  } else if (!(id = parse_system_id(fields.at(2)))) {
    *why = "system identifier \"" + book_value(fields.at(2)) + "\" is not a number";
  }
  if (!id) {
    const std::string call = book_value(fields.at(5));
    if (!call.empty()) *why += " (call " + call + ")";
  }
  return id;
}

// Who gives a system identifier's lines: the last source that names it
// (0, the full dump, for those no daily file names).
using Owners = std::unordered_map<uint64_t, uint8_t>;

uint8_t owner_of(const Owners& owners, uint64_t id) {
  auto at = owners.find(id);
  return at == owners.end() ? 0 : at->second;
}

// True for a line of spaces, tabs and carriage returns only: the empty
// line inside a value broken twice, or a blank line between records.
bool is_blank(std::string_view line) {
  return std::all_of(line.begin(), line.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

// Appends the next piece of a broken record to `held`: the break, with the
// carriage returns and blanks around it, becomes one space.
void join_piece(std::string& held, std::string_view piece) {
  while (!held.empty() && (held.back() == '\r' || held.back() == ' ' || held.back() == '\t')) {
    held.pop_back();
  }
  size_t skip = 0;
  while (skip < piece.size() && (piece[skip] == '\r' || piece[skip] == ' ' || piece[skip] == '\t')) {
    ++skip;
  }
  held += ' ';
  held.append(piece.substr(skip));
}

// Reads the records of one file of one source.  A record starts with a
// line that begins with the file's record type and '|'; every following
// line that does not (a value's line break, written as CR CR LF, splits a
// record, and a value broken twice has an empty line between) continues
// it while the fields add up to no more than those of the file's last
// well-formed record.  A file that starts with a byte-order mark is
// UTF-8, any other Windows-1252; each record is decoded to UTF-8 before
// its fields are split.  Calls `take(fields, id, line_number)` for each
// well-formed record, line_number that of its first line; counts the
// records and the malformed ones into `tally` and the line feeds into
// `feeds`.  Returns false with `error` set when the file cannot be read,
// and when it holds more lines than `limits` let it (the reading stops
// there) or the deadline passed (`*limits.out_of_time` set).
struct ReadLimits {
  System* system = nullptr;
  int64_t counted = -1;  // the lines the counts member gives; -1 none
  const Deadline* deadline = nullptr;
  bool* out_of_time = nullptr;
};

template <typename Take>
bool read_records(DumpSource& source, DumpFile file, FileTally& tally, Malformed& malformed,
                  UlsStats& stats, Progress& progress, std::string* error, int64_t* feeds,
                  const ReadLimits& limits, Take take) {
  std::unique_ptr<ByteSource> stream = source.stream(file, error);
  if (!stream) return false;
  auto counter = std::make_unique<LineFeedCounter>(std::move(stream));
  const LineFeedCounter& counted = *counter;
  LineReader reader;
  reader.open(std::move(counter));
  progress.start("reading " + tally.name);
  const std::string start = std::string(record_type(file)) + "|";
  DumpText encoding = DumpText::kWindows1252;
  size_t whole = 0;        // fields of the file's last well-formed record
  bool holding = false;    // a record is held until the next one starts
  std::string held;
  size_t held_fields = 0;  // 0 until a continuation asks for it
  size_t held_lines = 0;
  int64_t held_line = 0;
  std::string decoded, why;
  auto record = [&] {
    if (!holding) return;
    holding = false;
    ++tally.lines;
    if (held_lines > 1) ++stats.rejoined;
    const Fields fields = split_fields(utf8_text(held, encoding, decoded));
    const std::optional<uint64_t> id = check_line(fields, file, &why);
    if (!id) {
      malformed.add(tally, held_line, why);
      return;
    }
    whole = fields.count;
    take(fields, *id, held_line);
  };
  // A file past what its counts member gives, or past what any dump
  // holds, is not read further: its lines could be endless work.
  const int64_t most =
      limits.counted >= 0 ? std::min(limits.counted + 1, kMaxDumpLines) : kMaxDumpLines;
  std::string_view line;
  while (reader.next(line)) {
    if (reader.line_number() > most) {
      *error = tally.name + ": at least " + with_commas(reader.line_number()) + " lines, " +
               (limits.counted >= 0 && limits.counted < kMaxDumpLines
                    ? "but the counts member gives " + with_commas(limits.counted) +
                          "; the file was changed after it was made (get it again)"
                    : "more than a licence dump holds (" + with_commas(kMaxDumpLines) +
                          "); it is none") +
               ", so the reading stopped there";
      progress.finish();
      return false;
    }
    if ((reader.line_number() & 0xffff) == 0) {
      progress.update(reader.consumed(), reader.size());
      if (limits.deadline != nullptr && limits.deadline->passed(*limits.system)) {
        *error = tally.name + ": " + limits.deadline->words() + " at line " +
                 with_commas(reader.line_number()) + ", so the import stopped there";
        if (limits.out_of_time != nullptr) *limits.out_of_time = true;
        progress.finish();
        return false;
      }
    }
    if (reader.line_number() == 1 && drop_byte_order_mark(line)) encoding = DumpText::kUtf8;
    if (is_blank(line)) continue;
    if (holding && !line.starts_with(start)) {
      if (held_fields == 0) held_fields = split_fields(held).count;
      const size_t joined = held_fields + split_fields(line).count - 1;
      if (whole == 0 || joined <= whole) {
        join_piece(held, line);
        held_fields = joined;
        ++held_lines;
        continue;
      }
    }
    record();
    holding = true;
    held.assign(line);
    held_fields = 0;
    held_lines = 1;
    held_line = reader.line_number();
  }
  record();
  progress.finish();
  *feeds = counted.feeds();
  const std::string stop =
      reader.stop_error(tally.name, "a megabyte; this is not a licence dump file");
  if (!stop.empty()) {
    *error = stop;
    return false;
  }
  return true;
}

// The import's state from file to file.
class UlsReader {
 public:
  UlsReader(System& system, UlsImport& out, const UlsReadOptions& options)
      : system_(system), out_(out), malformed_(out.stats), today_(options.today),
        opener_(options.open_source), deadline_(options.deadline),
        encoder_(options.text_encoding) {
    progress_.enabled = options.progress;
  }

  bool read(const std::vector<std::string>& paths, std::string* error) {
    const bool read = open_sources(paths, error) && find_owners(error) && read_licences(error) &&
                      few_enough(error) && choose_licences() && read_amateur(error) &&
                      read_entities(error) && add_cross_references() &&
                      find_days_without_changes();
    stats().text_encoding = encoder_.encoding();
    stats().text = encoder_.tally();
    return read;
  }

 private:
  bool open_sources(const std::vector<std::string>& paths, std::string* error);
  bool find_days_without_changes();
  bool find_owners(std::string* error);
  bool read_licences(std::string* error);
  bool few_enough(std::string* error) const;
  bool choose_licences();
  bool read_amateur(std::string* error);
  bool read_entities(std::string* error);
  bool add_cross_references();
  int64_t find_licence(uint64_t id) const;
  std::string previous_call(size_t index) const;

  // Reads `file` of every source in order, passing on the lines of the
  // identifiers each source owns.
  template <typename Take>
  bool read_all(DumpFile file, std::string* error, Take take);

  UlsStats& stats() { return out_.stats; }

  // The lines the counts member of `source` gives `file`; -1 when none.
  static int64_t counted_lines(const DumpSource& source, DumpFile file) {
    const DumpCounts* counts = source.counts();
    return counts ? counts->lines_of(kDumpFileNames[static_cast<size_t>(file)]).value_or(-1) : -1;
  }
  ReadLimits limits(int64_t counted) {
    return ReadLimits{&system_, counted, &deadline_, &out_.out_of_time};
  }

  System& system_;
  UlsImport& out_;
  Malformed malformed_;
  const uint32_t today_;
  const SourceOpener opener_;
  const Deadline deadline_;
  TextEncoder encoder_;                          // the book's text
  Progress progress_;
  std::vector<std::unique_ptr<DumpSource>> sources_;
  std::vector<int64_t> records_of_source_;       // records of HD, AM and EN
  std::vector<size_t> hd_tally_;                 // place of each HD.dat's tally
  Owners owners_;
  bool too_many_ = false;                        // past kMaxLicences, which were not kept
  std::vector<Licence> active_;                  // by system identifier once chosen
  std::vector<Amateur> amateur_;                 // by place in active_
  std::unordered_map<size_t, std::string> long_previous_;  // by place in active_
  std::vector<int32_t> record_of_;               // line in out_.lines, or -1
};

bool UlsReader::open_sources(const std::vector<std::string>& paths, std::string* error) {
  if (paths.empty() || paths.size() > 255) {
    *error = "give the full dump and at most 254 daily files";
    return false;
  }
  // The names and the counts members first: the order is judged before
  // anything is read in full.
  std::vector<SourceFacts> facts;
  for (const std::string& path : paths) {
    auto source = std::make_unique<DumpSource>();
    if (!source->open(system_, path, opener_, error) || !source->read_counts(error)) return false;
    facts.push_back(facts_of(*source));
    sources_.push_back(std::move(source));
  }
  if (const std::optional<Refusal> refusal = source_order_refusal(facts)) {
    *error = refusal->message;
    return false;
  }
  for (size_t s = 0; s < sources_.size(); ++s) {
    const DumpSource& source = *sources_[s];
    // The full dump holds all three files; a daily file all three or, on a
    // day without changes, none.
    std::vector<std::string> present, absent;
    for (DumpFile file : kDumpFiles) {
      (source.has(file) ? present : absent).push_back(kDumpFileNames[static_cast<size_t>(file)]);
    }
    if (!absent.empty() && (s == 0 || !present.empty())) {
      *error = paths[s] + ": no " + absent.front() + " in " + source.where() + " (" +
               (s == 0 ? "the full dump holds HD.dat, AM.dat and EN.dat"
                       : "a daily file holds HD.dat, AM.dat and EN.dat, or none of them on a "
                         "day without changes") +
               "; names are matched without regard to case)";
      return false;
    }
    if (const DumpCounts* counts = source.counts()) {
      if (counts->date > stats().dump_date) {
        stats().dump_date = counts->date;
        stats().dump_date_from_counts = true;
      }
    }
  }
  records_of_source_.assign(sources_.size(), 0);
  if (!stats().dump_date_from_counts) stats().dump_date = today_;
  return true;
}

// Which daily files held no record at all.
bool UlsReader::find_days_without_changes() {
  for (size_t s = 1; s < sources_.size(); ++s) {
    if (records_of_source_[s] == 0) stats().days_without_changes.push_back(sources_[s]->path());
  }
  return true;
}

template <typename Take>
bool UlsReader::read_all(DumpFile file, std::string* error, Take take) {
  for (size_t s = 0; s < sources_.size(); ++s) {
    DumpSource& dump = *sources_[s];
    // The lines its counts member gives the file, -1 when it lists none.
    const int64_t counted = counted_lines(dump, file);
    if (!dump.has(file)) {
      // A day without changes; its counts member must not promise lines
      // (one that lists the file with none agrees).
      if (counted > 0) stats().counted.push_back({dump.label(file), counted, -1});
      continue;
    }
    FileTally tally;
    tally.name = dump.label(file);
    tally.needs_lines = s == 0;
    const uint8_t source = static_cast<uint8_t>(s);
    int64_t feeds = 0;
    const bool ok = read_records(
        dump, file, tally, malformed_, stats(), progress_, error, &feeds, limits(counted),
        [&](const Fields& fields, uint64_t id, int64_t line) {
          if (owner_of(owners_, id) != source) {
            ++stats().replaced;
            return;
          }
          take(fields, id, line, source, tally);
        });
    stats().files.push_back(tally);
    records_of_source_[s] += tally.lines;
    if (!ok) return false;
    if (counted >= 0) stats().counted.push_back({tally.name, counted, feeds});
  }
  return true;
}

// The identifiers each daily file names, in any of its three files; a later
// daily file wins.
bool UlsReader::find_owners(std::string* error) {
  for (size_t s = 1; s < sources_.size(); ++s) {
    for (DumpFile file : kDumpFiles) {
      if (!sources_[s]->has(file)) continue;
      UlsStats scratch;
      Malformed ignored(scratch);
      FileTally tally;
      tally.name = sources_[s]->label(file);
      Progress quiet;
      int64_t feeds = 0;
      const bool ok = read_records(*sources_[s], file, tally, ignored, scratch, quiet, error,
                                   &feeds, limits(counted_lines(*sources_[s], file)),
                                   [&](const Fields&, uint64_t id, int64_t) {
                                     if (owners_.size() >= kMaxLicences && !owners_.count(id)) {
                                       too_many_ = true;
                                       return;
                                     }
                                     owners_[id] = static_cast<uint8_t>(s);
                                   });
      if (!ok) return false;
    }
  }
  return true;
}

// HD.dat: every active licence whose call has the US form.
bool UlsReader::read_licences(std::string* error) {
  hd_tally_.assign(sources_.size(), 0);
  for (size_t s = 0, place = 0; s < sources_.size(); ++s) {
    if (sources_[s]->has(DumpFile::kHd)) hd_tally_[s] = place++;
  }
  return read_all(
      DumpFile::kHd, error,
      [&](const Fields& fields, uint64_t id, int64_t line, uint8_t source, FileTally& tally) {
        if (trim_blanks(fields.at(6)) != "A") {
          ++stats().licences_read;
          ++stats().inactive;
          return;
        }
        std::optional<uint32_t> grant, expiry;
        const std::string_view grant_text = trim_blanks(fields.at(8));
        const std::string_view expiry_text = trim_blanks(fields.at(9));
        if (!grant_text.empty() && !(grant = parse_dump_date(grant_text))) {
          malformed_.add(tally, line,
                         "grant date \"" + book_value(grant_text) + "\" is not MM/DD/YYYY");
          return;
        }
        if (!expiry_text.empty() && !(expiry = parse_dump_date(expiry_text))) {
          malformed_.add(tally, line,
                         "expiry date \"" + book_value(expiry_text) + "\" is not MM/DD/YYYY");
          return;
        }
        ++stats().licences_read;
        // Status A lasts through the grace period after the expiry.
        if (expiry && *expiry < stats().dump_date) {
          ++stats().expired;
          return;
        }
        const std::optional<CallKey> key = us_key_of_whole_call(trim_blanks(fields.at(5)));
        if (!key) {
          ++stats().bad_call;
          return;
        }
        Licence licence;
        licence.key = *key;
        licence.system_id = id;
        licence.grant = grant.value_or(0);
        licence.expiry = expiry.value_or(0);
        licence.source = source;
        licence.hd_line = static_cast<uint32_t>(line);
        if (active_.size() >= kMaxLicences) {
          too_many_ = true;
          return;
        }
        active_.push_back(licence);
      });
}

// The facts kept per licence are small, but not so small that a dump of
// any size fits: past kMaxLicences the import is refused.
bool UlsReader::few_enough(std::string* error) const {
  if (!too_many_) return true;
  *error = "the dump names more than " + with_commas(static_cast<int64_t>(kMaxLicences)) +
           " active licences or system identifiers of daily files, many times the public "
           "dump's; the import keeps some 60 bytes for each, and takes no more, so that it "
           "stays within 512 MiB of memory";
  return false;
}

// One system identifier belongs to one licence, and of several active
// licences for one call the latest grant holds it.
bool UlsReader::choose_licences() {
  // A later HD line that gives an active licence's identifier again is
  // malformed.
  std::stable_sort(active_.begin(), active_.end(),
                   [](const Licence& a, const Licence& b) { return a.system_id < b.system_id; });
  size_t kept = 0;
  for (size_t i = 0; i < active_.size(); ++i) {
    if (kept > 0 && active_[kept - 1].system_id == active_[i].system_id) {
      --stats().licences_read;
      // The HD tallies are the first of stats().files, one per source
      // that holds an HD.dat, in order.
      FileTally& tally = stats().files[hd_tally_[active_[i].source]];
      malformed_.add(tally, active_[i].hd_line,
                     "system identifier " + std::to_string(active_[i].system_id) +
                         " already given at line " + std::to_string(active_[kept - 1].hd_line) +
                         " (call " + call_of(active_[i].key) + ")");
      continue;
    }
    active_[kept++] = active_[i];
  }
  active_.resize(kept);

  std::sort(active_.begin(), active_.end(), [](const Licence& a, const Licence& b) {
    if (a.key != b.key) return key_before(a.key, b.key);
    return granted_later(a, b);
  });
  kept = 0;
  for (size_t i = 0; i < active_.size(); ++i) {
    if (kept > 0 && active_[kept - 1].key == active_[i].key) {
      ++stats().superseded;
      continue;
    }
    active_[kept++] = active_[i];
  }
  active_.resize(kept);
  active_.shrink_to_fit();
  std::sort(active_.begin(), active_.end(),
            [](const Licence& a, const Licence& b) { return a.system_id < b.system_id; });
  amateur_.assign(active_.size(), Amateur{});
  record_of_.assign(active_.size(), -1);
  return true;
}

int64_t UlsReader::find_licence(uint64_t id) const {
  auto at = std::lower_bound(active_.begin(), active_.end(), id,
                             [](const Licence& l, uint64_t v) { return l.system_id < v; });
  if (at == active_.end() || at->system_id != id) return -1;
  return at - active_.begin();
}

std::string UlsReader::previous_call(size_t index) const {
  const Amateur& part = amateur_[index];
  if (part.previous_length <= kPreviousInline) {
    return std::string(part.previous, part.previous_length);
  }
  return long_previous_.at(index);
}

// AM.dat: class and previous call of each chosen licence.
bool UlsReader::read_amateur(std::string* error) {
  return read_all(
      DumpFile::kAm, error,
      [&](const Fields& fields, uint64_t id, int64_t line, uint8_t source, FileTally& tally) {
        const int64_t index = find_licence(id);
        if (index < 0) return;
        Amateur& part = amateur_[static_cast<size_t>(index)];
        if (part.present) {
          malformed_.add(tally, line,
                         "system identifier " + std::to_string(id) + " already given at line " +
                             std::to_string(part.am_line) + " (call " +
                             book_value(fields.at(5)) + ")");
          return;
        }
        part.present = true;
        part.source = source;
        part.am_line = static_cast<uint32_t>(line);
        const std::string_view op = trim_blanks(fields.at(6));
        const std::string_view previous_op = trim_blanks(fields.at(17));
        if (op.size() == 1) part.operator_class = op[0];
        if (previous_op.size() == 1) part.previous_class = previous_op[0];
        const std::string previous = ascii_upper(book_value(fields.at(16)));
        if (previous.size() <= kPreviousInline) {
          std::memcpy(part.previous, previous.data(), previous.size());
          part.previous_length = static_cast<uint8_t>(previous.size());
        } else {
          part.previous_length = kPreviousInline + 1;
          long_previous_[static_cast<size_t>(index)] = previous;
        }
      });
}

// EN.dat: names and address; the record line is made here.
bool UlsReader::read_entities(std::string* error) {
  RecordFields f;
  std::vector<uint16_t> files;  // origin file of each source's EN.dat
  for (const auto& source : sources_) {
    files.push_back(out_.lines.origin_file(source->label(DumpFile::kEn)));
  }
  return read_all(
      DumpFile::kEn, error,
      [&](const Fields& fields, uint64_t id, int64_t line, uint8_t source, FileTally& tally) {
        // The licensee's own row makes the record; contacts and the
        // parties of a transfer do not.
        const std::string_view entity = trim_blanks(fields.at(6));
        if (entity != "L") {
          ++stats().other_entities[other_entity_index(entity)];
          return;
        }
        const int64_t index = find_licence(id);
        if (index < 0) return;
        int32_t& record = record_of_[static_cast<size_t>(index)];
        if (record >= 0) {
          malformed_.add(tally, line,
                         "system identifier " + std::to_string(id) + " already given at " +
                             out_.lines.origin(static_cast<size_t>(record)) + " (call " +
                             book_value(fields.at(5)) + ")");
          return;
        }
        const Licence& licence = active_[static_cast<size_t>(index)];
        const Amateur& part = amateur_[static_cast<size_t>(index)];
        const char op[2] = {part.operator_class, '\0'};
        const char previous_op[2] = {part.previous_class, '\0'};
        f[0].assign(licence.key.bytes.data(), kCallFieldLength);
        f[1] = book_value(fields.at(11), encoder_);
        if (f[1].empty()) f[1] = book_value(fields.at(8), encoder_);
        f[2] = book_value(fields.at(12), encoder_);
        f[3] = book_value(fields.at(9), encoder_);
        f[4] = book_value(fields.at(10), encoder_);
        f[5].clear();
        f[6] = licence.grant != 0 ? date_field_of(licence.grant) : "";
        // An expiry before today would read as one a century ahead.
        const bool expiry_shown = licence.expiry != 0 && licence.expiry >= today_;
        if (licence.expiry != 0 && !expiry_shown) ++stats().expiry_left_out;
        f[7] = expiry_shown ? date_field_of(licence.expiry) : "";
        f[8] = street_line(fields.at(16), fields.at(20), encoder_);
        f[9] = book_value(fields.at(17), encoder_);
        f[10] = book_value(fields.at(18), encoder_);
        f[11] = book_value(zip_text(fields.at(19)), encoder_);
        f[12] = operator_class_word(op);
        // Kept in UTF-8 for the cross-references; the record holds it in
        // the book's encoding.
        f[13] = book_value(previous_call(static_cast<size_t>(index)), encoder_);
        f[14] = operator_class_word(previous_op);
        fit_line(f, encoder_.encoding());
        record = static_cast<int32_t>(out_.lines.size());
        out_.lines.add(join_fields(f), files[source], static_cast<uint32_t>(line));
      });
}

// Previous calls that no record holds become cross-references; of several
// licences naming one old call the latest grant gets it.
bool UlsReader::add_cross_references() {
  std::vector<CallKey> held;
  held.reserve(active_.size());
  for (size_t i = 0; i < active_.size(); ++i) {
    if (record_of_[i] < 0) {
      ++stats().without_entity;
      continue;
    }
    held.push_back(active_[i].key);
    if (!amateur_[i].present) ++stats().without_amateur;
  }
  std::sort(held.begin(), held.end(), key_before);
  stats().records_written = static_cast<int64_t>(out_.lines.size());

  struct Reference {
    CallKey key;
    uint32_t index;
  };
  std::vector<Reference> references;
  for (size_t i = 0; i < active_.size(); ++i) {
    if (record_of_[i] < 0 || amateur_[i].previous_length == 0) continue;
    const std::optional<CallKey> key = us_key_of_whole_call(previous_call(i));
    if (!key) {
      ++stats().previous_bad;
      continue;
    }
    if (std::binary_search(held.begin(), held.end(), *key, key_before)) {
      // Held again, by another licence or (unchanged call) by this one.
      ++stats().previous_held;
      continue;
    }
    references.push_back({*key, static_cast<uint32_t>(i)});
  }
  std::sort(references.begin(), references.end(),
            [&](const Reference& a, const Reference& b) {
              if (a.key != b.key) return key_before(a.key, b.key);
              return granted_later(active_[a.index], active_[b.index]);
            });
  std::vector<uint16_t> files;  // origin file of each source's AM.dat
  for (const auto& source : sources_) {
    files.push_back(out_.lines.origin_file(source->label(DumpFile::kAm)));
  }
  for (size_t i = 0; i < references.size(); ++i) {
    if (i > 0 && references[i].key == references[i - 1].key) {
      ++stats().previous_claimed;
      continue;
    }
    const uint32_t index = references[i].index;
    const Amateur& part = amateur_[index];
    out_.lines.add(std::string(references[i].key.bytes.data(), kCallFieldLength) + "," +
                       call_of(active_[index].key),
                   files[part.source], part.am_line);
    ++stats().cross_references;
  }
  return true;
}

}  // namespace

namespace {

const char* kind_name(DumpKind kind) {
  return kind == DumpKind::kFull ? "the full dump" : "a daily file";
}

// What is wrong with the order of `sources`, or "".
std::string order_problem(const std::vector<SourceFacts>& sources) {
  std::vector<DumpKind> kinds;
  for (const SourceFacts& source : sources) {
    const DumpKind kind = source.by_name != DumpKind::kUnknown ? source.by_name : source.by_counts;
    if (source.by_name != DumpKind::kUnknown && source.by_counts != DumpKind::kUnknown &&
        source.by_name != source.by_counts) {
      return source.path + ": named as " + kind_name(source.by_name) +
             ", but its counts member lists the files of " + kind_name(source.by_counts) +
             "; give the zip as it was downloaded";
    }
    if (kind == DumpKind::kUnknown) {
      return source.path +
             ": neither its name nor a counts member in it tells whether it is the full dump or a "
             "daily file; the full dump is l_amat.zip (or a directory l_amat of its files), a "
             "daily file l_am_mon.zip ... l_am_sun.zip (or l_am_mon ...)";
    }
    kinds.push_back(kind);
  }
  // The right order: the full dumps first, then the daily files, oldest
  // first where every one of them has a date.
  std::vector<size_t> order(sources.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  const bool all_dated = std::all_of(sources.begin(), sources.end(), [](const SourceFacts& s) {
    return s.made != 0;
  });
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (kinds[a] != kinds[b]) return kinds[a] == DumpKind::kFull;
    return all_dated && sources[a].made < sources[b].made;
  });
  std::string right;
  for (size_t i : order) right += " " + sources[i].path;
  const std::string shown = "; give the full dump first and then the daily files since it, oldest "
                            "first:" + right;

  if (kinds[0] != DumpKind::kFull) {
    const bool any_full = std::count(kinds.begin(), kinds.end(), DumpKind::kFull) > 0;
    if (!any_full) {
      return sources[0].path +
             " is a daily file, which holds only one day's changes: the full dump (l_amat.zip) "
             "comes first, then the daily files since it";
    }
    return sources[0].path + " is a daily file and cannot come first" + shown;
  }
  for (size_t i = 1; i < sources.size(); ++i) {
    if (kinds[i] == DumpKind::kFull) {
      return sources[i].path + " is a full dump too, after " + sources[0].path +
             "; give one full dump, the latest, and the daily files since it";
    }
  }
  for (size_t i = 1; i < sources.size(); ++i) {
    const SourceFacts& daily = sources[i];
    if (daily.made == 0) continue;
    const SourceFacts& full = sources[0];
    if (full.made != 0 && daily.made <= full.made) {
      return daily.path + " was made " + creation_date_text(daily.made) + ", not after the full dump " +
             full.path + " (" + creation_date_text(full.made) +
             "): its changes are in the full dump already; leave it out";
    }
    for (size_t k = 1; k < i; ++k) {
      if (sources[k].made != 0 && sources[k].made >= daily.made) {
        return daily.path + " was made " + creation_date_text(daily.made) + ", not after " +
               sources[k].path + " (" + creation_date_text(sources[k].made) + ")" + shown;
      }
    }
  }
  return "";
}

}  // namespace

std::optional<Refusal> source_order_refusal(const std::vector<SourceFacts>& sources) {
  const std::string problem = order_problem(sources);
  if (problem.empty()) return std::nullopt;
  return Refusal{Refusal::Kind::kSource, problem};
}

std::optional<SourceFacts> read_source_facts(System& system, const std::string& path,
                                             const SourceOpener& opener, std::string* error) {
  DumpSource source;
  if (!source.open(system, path, opener, error) || !source.read_counts(error)) return std::nullopt;
  return facts_of(source);
}

bool read_uls_dump(System& system, const std::vector<std::string>& sources,
                   const UlsReadOptions& options, UlsImport& out, std::string* error) {
  if (options.today == 0) {
    *error = "the import needs today's date";
    return false;
  }
  out.lines.spill_in(system, options.spill_dir);
  UlsReader reader(system, out, options);
  return reader.read(sources, error);
}

std::optional<Refusal> counts_refusal(const CountedFile& file) {
  if (file.read == file.counted) return std::nullopt;
  const std::string counted = with_commas(file.counted) + " line" + (file.counted == 1 ? "" : "s");
  const std::string why = "; the file was cut short or changed after it was made (get it again)";
  if (file.read < 0) {
    return Refusal{Refusal::Kind::kSource,
                   file.name + ": not there, but the counts member gives it " + counted + why};
  }
  return Refusal{Refusal::Kind::kSource,
                 file.name + ": " + with_commas(file.read) + " line" +
                     (file.read == 1 ? "" : "s") + ", but the counts member gives " + counted +
                     why};
}

std::vector<Refusal> uls_refusals(const UlsStats& stats) {
  std::vector<Refusal> refusals;
  tally_refusals(stats.files, refusals);
  const int64_t chosen = stats.records_written + stats.without_entity;
  if (past_floor(stats.without_entity, chosen)) {
    refusals.push_back({Refusal::Kind::kMalformed,
                        with_commas(stats.without_entity) + " of " + with_commas(chosen) +
                            " active licences have no EN row of the licensee, more than 1 %; EN.dat is "
                            "damaged or cut short (get the dump again)"});
  }
  for (const CountedFile& file : stats.counted) {
    if (std::optional<Refusal> refusal = counts_refusal(file)) refusals.push_back(*refusal);
  }
  return refusals;
}

std::vector<CountRow> uls_counts(const UlsStats& s) {
  std::vector<CountRow> rows = {
      {"licences read (HD lines)", s.licences_read},
      {"skipped: not active", s.inactive},
      {"skipped: expired, in the grace period", s.expired},
      {"skipped: call not in the US key form", s.bad_call},
      {"skipped: a later grant holds the same call", s.superseded},
      {"skipped: active, but no EN line of the licensee", s.without_entity},
      {"skipped: malformed lines (all files)", s.malformed.count},
      {"lines replaced by a later daily file", s.replaced},
      {"records joined from broken lines", s.rejoined},
  };
  int64_t others = 0;
  for (int64_t n : s.other_entities) others += n;
  rows.push_back({"EN rows of others than the licensee, skipped", others});
  for (size_t i = 0; i < s.other_entities.size(); ++i) {
    if (s.other_entities[i] != 0) rows.push_back({kOtherEntityTypes[i].row, s.other_entities[i]});
  }
  const std::vector<CountRow> written = {
      {"records written", s.records_written},
      {"  of them without an AM line (no class)", s.without_amateur},
      {"  of them without the expiry, which is past", s.expiry_left_out},
      {"cross-references written (previous calls)", s.cross_references},
      {"previous calls held again: no cross-reference", s.previous_held},
      {"previous calls not in the US key form", s.previous_bad},
      {"previous calls named by a later grant too", s.previous_claimed},
      {"daily files without changes", static_cast<int64_t>(s.days_without_changes.size())},
  };
  rows.insert(rows.end(), written.begin(), written.end());
  return rows;
}

std::vector<std::string> uls_remarks(const UlsStats& s) {
  std::vector<std::string> remarks;
  for (const std::string& day : s.days_without_changes) remarks.push_back("without changes: " + day);
  char date[16];
  std::snprintf(date, sizeof date, "%04u-%02u-%02u", s.dump_date / 10000, s.dump_date / 100 % 100,
                s.dump_date % 100);
  remarks.push_back(std::string("licences judged at ") + date + ", " +
                    (s.dump_date_from_counts ? "the date of the dump's counts member"
                                             : "today (no counts member gives the dump's date)"));
  return remarks;
}

Outcome import_uls(System& system, const UlsRequest& request) {
  Outcome outcome;
  if (std::optional<Refusal> refusal = root_refusal(system, request.root)) {
    outcome.refusals.push_back(*refusal);
    return outcome;
  }
  UlsImport imported;
  std::string error;
  UlsReadOptions reading;
  reading.today = request.today;
  reading.progress = request.options.progress;
  reading.spill_dir = request.root;
  reading.open_source = request.open_source;
  reading.deadline = request.deadline;
  reading.text_encoding = request.text_encoding;
  if (!read_uls_dump(system, request.sources, reading, imported, &error)) {
    if (imported.out_of_time) {
      outcome.fail(error + "; the book is as it was");
    } else {
      outcome.refuse(Refusal::Kind::kSource, error);
    }
    return outcome;
  }
  outcome.counts = uls_counts(imported.stats);
  outcome.remarks = uls_remarks(imported.stats);
  add_text_summary(outcome, imported.stats.text_encoding, imported.stats.text);
  outcome.skipped_what = "malformed";
  outcome.skipped_noun = "lines";
  outcome.skipped = std::move(imported.stats.malformed);
  outcome.refusals = uls_refusals(imported.stats);
  return build_imported(system, std::move(outcome), BookKind::BOOK_US, std::move(imported.lines),
                        request.root, request.options);
}

}  // namespace talven::tools
