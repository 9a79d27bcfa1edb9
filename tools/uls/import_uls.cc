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
#include "uls/uls_fields.h"

namespace talven::tools {

namespace {

// The files of a dump that make a callbook.
enum class DumpFile { kHd = 0, kAm = 1, kEn = 2 };
constexpr std::array<DumpFile, 3> kDumpFiles = {DumpFile::kHd, DumpFile::kAm, DumpFile::kEn};

// A source of the dump: a directory of unpacked files or the zip.
class DumpSource {
 public:
  bool open(const std::string& path, std::string* error) {
    return files_.open(path, {"HD.dat", "AM.dat", "EN.dat"}, error);
  }
  const std::string& label(DumpFile file) const {
    return files_.label(static_cast<size_t>(file));
  }
  std::unique_ptr<ByteSource> stream(DumpFile file, std::string* error) {
    return files_.stream(static_cast<size_t>(file), error);
  }

 private:
  NamedFiles files_;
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

// Reads the records of one file of one source: every line that is not
// blank, two physical lines joined into one where a line has too few
// fields and the next completes it (the field counts add up to those of
// the file's whole lines, a space where the break was).  Calls
// `take(fields, id, line_number)` for each well-formed record; counts the
// lines and the malformed ones into `tally`.  Returns false with `error`
// set when the file cannot be read.
template <typename Take>
bool read_records(DumpSource& source, DumpFile file, FileTally& tally, Malformed& malformed,
                  UlsStats& stats, Progress& progress, std::string* error, Take take) {
  std::unique_ptr<ByteSource> stream = source.stream(file, error);
  if (!stream) return false;
  LineReader reader;
  reader.open(std::move(stream));
  progress.start("reading " + tally.name);
  const size_t needed = fields_needed(file);
  size_t whole = 0;  // fields of the file's last well-formed line
  std::string held;  // a line with too few fields, waiting for the next
  int64_t held_line = 0;
  std::string why;
  size_t held_fields = 0;
  auto record = [&](const Fields& fields, int64_t number) {
    ++tally.lines;
    const std::optional<uint64_t> id = check_line(fields, file, &why);
    if (!id) {
      malformed.add(tally, number, why);
      return;
    }
    whole = fields.count;
    take(fields, *id, number);
  };
  std::string_view line;
  while (reader.next(line)) {
    if ((reader.line_number() & 0xffff) == 0) {
      progress.update(reader.consumed(), reader.size());
    }
    if (trim_blanks(line).empty()) continue;
    const Fields fields = split_fields(line);
    if (!held.empty()) {
      const size_t joined = held_fields + fields.count - 1;
      const bool adds_up =
          whole > 0 ? joined == whole : joined >= needed && fields.count < needed;
      if (adds_up) {
        held += ' ';
        held.append(line);
        ++stats.rejoined;
        record(split_fields(held), held_line);
        held.clear();
        continue;
      }
      record(split_fields(held), held_line);  // malformed: too few fields
      held.clear();
    }
    if (fields.count < needed || (whole > 0 && fields.count < whole)) {
      held.assign(line);
      held_fields = fields.count;
      held_line = reader.line_number();
      continue;
    }
    record(fields, reader.line_number());
  }
  if (!held.empty()) record(split_fields(held), held_line);
  progress.finish();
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
  UlsReader(UlsImport& out, bool progress) : out_(out), malformed_(out.stats) {
    progress_.enabled = progress;
  }

  bool read(const std::vector<std::string>& paths, std::string* error) {
    return open_sources(paths, error) && find_owners(error) && read_licences(error) &&
           few_enough(error) && choose_licences() && read_amateur(error) &&
           read_entities(error) && add_cross_references();
  }

 private:
  bool open_sources(const std::vector<std::string>& paths, std::string* error);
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

  UlsImport& out_;
  Malformed malformed_;
  Progress progress_;
  std::vector<std::unique_ptr<DumpSource>> sources_;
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
  for (const std::string& path : paths) {
    auto source = std::make_unique<DumpSource>();
    if (!source->open(path, error)) return false;
    sources_.push_back(std::move(source));
  }
  return true;
}

template <typename Take>
bool UlsReader::read_all(DumpFile file, std::string* error, Take take) {
  for (size_t s = 0; s < sources_.size(); ++s) {
    FileTally tally;
    tally.name = sources_[s]->label(file);
    tally.needs_lines = s == 0;
    const uint8_t source = static_cast<uint8_t>(s);
    const bool ok = read_records(
        *sources_[s], file, tally, malformed_, stats(), progress_, error,
        [&](const Fields& fields, uint64_t id, int64_t line) {
          if (owner_of(owners_, id) != source) {
            ++stats().replaced;
            return;
          }
          take(fields, id, line, source, tally);
        });
    stats().files.push_back(tally);
    if (!ok) return false;
  }
  return true;
}

// The identifiers each daily file names, in any of its three files; a later
// daily file wins.
bool UlsReader::find_owners(std::string* error) {
  for (size_t s = 1; s < sources_.size(); ++s) {
    for (DumpFile file : kDumpFiles) {
      UlsStats scratch;
      Malformed ignored(scratch);
      FileTally tally;
      tally.name = sources_[s]->label(file);
      Progress quiet;
      const bool ok = read_records(*sources_[s], file, tally, ignored, scratch, quiet, error,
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
      // The HD tallies are the first of stats().files, one per source.
      FileTally& tally = stats().files[active_[i].source];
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
        f[1] = book_value(fields.at(11));
        if (f[1].empty()) f[1] = book_value(fields.at(8));
        f[2] = book_value(fields.at(12));
        f[3] = book_value(fields.at(9));
        f[4] = book_value(fields.at(10));
        f[5].clear();
        f[6] = licence.grant != 0 ? date_field_of(licence.grant) : "";
        f[7] = licence.expiry != 0 ? date_field_of(licence.expiry) : "";
        f[8] = book_value(fields.at(16));
        f[9] = book_value(fields.at(17));
        f[10] = book_value(fields.at(18));
        f[11] = book_value(zip_text(fields.at(19)));
        f[12] = operator_class_word(op);
        f[13] = previous_call(static_cast<size_t>(index));
        f[14] = operator_class_word(previous_op);
        fit_line(f);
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

bool read_uls_dump(const std::vector<std::string>& sources, UlsImport& out,
                   std::string* error, bool progress, const std::string& spill_dir) {
  if (!spill_dir.empty()) out.lines.spill_in(spill_dir);
  UlsReader reader(out, progress);
  return reader.read(sources, error);
}

std::vector<Refusal> uls_refusals(const UlsStats& stats) {
  std::vector<Refusal> refusals;
  tally_refusals(stats.files, refusals);
  const int64_t chosen = stats.records_written + stats.without_entity;
  if (past_floor(stats.without_entity, chosen)) {
    refusals.push_back({Refusal::Kind::kMalformed,
                        with_commas(stats.without_entity) + " of " + with_commas(chosen) +
                            " active licences have no EN line, more than 1 %; EN.dat is "
                            "damaged or cut short (get the dump again)"});
  }
  return refusals;
}

std::vector<CountRow> uls_counts(const UlsStats& s) {
  return {
      {"licences read (HD lines)", s.licences_read},
      {"skipped: not active", s.inactive},
      {"skipped: call not in the US key form", s.bad_call},
      {"skipped: a later grant holds the same call", s.superseded},
      {"skipped: active, but no EN line", s.without_entity},
      {"skipped: malformed lines (all files)", s.malformed.count},
      {"lines replaced by a later daily file", s.replaced},
      {"records joined from two broken lines", s.rejoined},
      {"records written", s.records_written},
      {"  of them without an AM line (no class)", s.without_amateur},
      {"cross-references written (previous calls)", s.cross_references},
      {"previous calls held again: no cross-reference", s.previous_held},
      {"previous calls not in the US key form", s.previous_bad},
      {"previous calls named by a later grant too", s.previous_claimed},
  };
}

Outcome import_uls(const UlsRequest& request) {
  Outcome outcome;
  UlsImport imported;
  std::string error;
  if (!read_uls_dump(request.sources, imported, &error, request.options.progress,
                     request.root)) {
    outcome.refuse(Refusal::Kind::kSource, error);
    return outcome;
  }
  outcome.counts = uls_counts(imported.stats);
  outcome.skipped_what = "malformed";
  outcome.skipped_noun = "lines";
  outcome.skipped = std::move(imported.stats.malformed);
  outcome.refusals = uls_refusals(imported.stats);
  return build_imported(std::move(outcome), BookKind::BOOK_US, std::move(imported.lines),
                        request.root, request.options);
}

}  // namespace talven::tools
