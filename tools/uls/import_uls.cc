#include "uls/import_uls.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/ascii.h"
#include "base/text.h"
#include "format/call_key.h"
#include "io/line_reader.h"
#include "io/progress.h"
#include "platform/path.h"
#include "uls/uls_fields.h"

namespace talven::tools {

namespace {

namespace fs = std::filesystem;

// Last 1-based position read from each file; a shorter line is malformed.
constexpr size_t kHdFieldsNeeded = 9;   // expiry date
constexpr size_t kAmFieldsNeeded = 17;  // previous operator class
constexpr size_t kEnFieldsNeeded = 19;  // ZIP code

// An active licence from HD.dat.
struct Licence {
  uint64_t system_id = 0;
  uint32_t grant = 0;       // YYYYMMDD, 0 when the dump gives none
  uint32_t hd_line = 0;     // line number in HD.dat
  CallKey key;              // US key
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

bool key_before(const CallKey& a, const CallKey& b) { return a.bytes < b.bytes; }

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

// Checks the field count, the record type and the system identifier; on
// failure says why.
std::optional<uint64_t> check_line(const Fields& fields, const char* type,
                                   size_t needed, std::string* why) {
  if (fields.count < needed) {
    *why = std::to_string(fields.count) + " fields, " + std::to_string(needed) +
           " needed";
    return std::nullopt;
  }
  if (trim_blanks(fields.at(1)) != type) {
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
  for (const std::string& found : entries_ignoring_case(dir, name)) {
    if (fs::is_regular_file(fs::path(dir) / found, ec)) {
      matches.push_back((fs::path(dir) / found).string());
    }
  }
  std::sort(matches.begin(), matches.end());
  return matches.empty() ? "" : matches.front();
}

// One dump file, read line by line with the checks every file shares.
struct DumpFile {
  std::string path;
  std::string name;  // the file name, for messages
};

// Calls `take(fields, id, line_number)` for every well-formed line of
// `file` of record type `type`; malformed lines are counted.  Returns false
// with `error` set when the file cannot be read.
template <typename Take>
bool read_dump_lines(const DumpFile& file, const char* type, size_t needed,
                     Malformed& malformed, Progress& progress, std::string* error,
                     Take take) {
  LineReader reader;
  if (!reader.open(file.path, error)) return false;
  progress.start("reading " + file.name);
  std::string_view line;
  std::string why;
  while (reader.next(line)) {
    if ((reader.line_number() & 0xffff) == 0) {
      progress.update(reader.consumed(), reader.size());
    }
    if (trim_blanks(line).empty()) continue;
    const Fields fields = split_fields(line);
    const std::optional<uint64_t> id = check_line(fields, type, needed, &why);
    if (!id) {
      malformed.add(file.name, reader.line_number(), why);
      continue;
    }
    take(fields, *id, reader.line_number());
  }
  progress.finish();
  if (reader.failed()) {
    *error = file.path + ": read error";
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

  bool read(const std::string& dump_dir, std::string* error) {
    return find_files(dump_dir, error) && read_licences(error) &&
           choose_licences() && read_amateur(error) && read_entities(error) &&
           add_cross_references();
  }

 private:
  bool find_files(const std::string& dump_dir, std::string* error);
  bool read_licences(std::string* error);
  bool choose_licences();
  bool read_amateur(std::string* error);
  bool read_entities(std::string* error);
  bool add_cross_references();
  int64_t find_licence(uint64_t id) const;

  UlsImport& out_;
  UlsStats& stats() { return out_.stats; }
  Malformed malformed_;
  Progress progress_;
  DumpFile hd_, am_, en_;
  std::vector<Licence> active_;        // by system identifier once chosen
  std::vector<AmateurPart> amateur_;   // by place in active_
  std::vector<RecordLine> records_;    // by place in active_
};

bool UlsReader::find_files(const std::string& dump_dir, std::string* error) {
  std::error_code ec;
  if (!fs::is_directory(dump_dir, ec)) {
    *error = dump_dir + ": not a directory";
    return false;
  }
  const char* kNames[3] = {"HD.dat", "AM.dat", "EN.dat"};
  DumpFile* files[3] = {&hd_, &am_, &en_};
  for (int i = 0; i < 3; ++i) {
    files[i]->path = find_dump_file(dump_dir, kNames[i]);
    if (files[i]->path.empty()) {
      *error = dump_dir + ": no " + kNames[i] +
               " (the dump needs HD.dat, AM.dat and EN.dat; names are matched "
               "without regard to case); nothing was written";
      return false;
    }
    files[i]->name = fs::path(files[i]->path).filename().string();
  }
  return true;
}

// HD.dat: every active licence whose call has the US form.
bool UlsReader::read_licences(std::string* error) {
  return read_dump_lines(
      hd_, "HD", kHdFieldsNeeded, malformed_, progress_, error,
      [&](const Fields& fields, uint64_t id, int64_t line_number) {
        if (trim_blanks(fields.at(6)) != "A") {
          ++stats().licences_read;
          ++stats().inactive;
          return;
        }
        std::optional<uint32_t> grant, expiry;
        const std::string_view grant_text = trim_blanks(fields.at(8));
        const std::string_view expiry_text = trim_blanks(fields.at(9));
        if (!grant_text.empty() && !(grant = parse_dump_date(grant_text))) {
          malformed_.add(hd_.name, line_number,
                         "grant date \"" + book_value(grant_text) + "\" is not MM/DD/YYYY");
          return;
        }
        if (!expiry_text.empty() && !(expiry = parse_dump_date(expiry_text))) {
          malformed_.add(hd_.name, line_number,
                         "expiry date \"" + book_value(expiry_text) + "\" is not MM/DD/YYYY");
          return;
        }
        ++stats().licences_read;
        Licence licence;
        const std::string_view call = trim_blanks(fields.at(5));
        const std::optional<CallKey> key = us_key_of_whole_call(call);
        if (!key) {
          ++stats().bad_call;
          return;
        }
        licence.key = *key;
        licence.system_id = id;
        licence.grant = grant ? *grant : 0;
        licence.hd_line = static_cast<uint32_t>(line_number);
        const std::string capitals = ascii_upper(call);
        std::memcpy(licence.call, capitals.data(), capitals.size());
        if (grant) std::memcpy(licence.grant_text, date_field_of(*grant).c_str(), 5);
        if (expiry) std::memcpy(licence.expiry_text, date_field_of(*expiry).c_str(), 5);
        active_.push_back(licence);
      });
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
      malformed_.add(hd_.name, active_[i].hd_line,
                     "system identifier " + std::to_string(active_[i].system_id) +
                         " already given at line " + std::to_string(active_[kept - 1].hd_line));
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
  amateur_.resize(active_.size());
  records_.resize(active_.size());
  return true;
}

int64_t UlsReader::find_licence(uint64_t id) const {
  auto at = std::lower_bound(active_.begin(), active_.end(), id,
                             [](const Licence& l, uint64_t v) { return l.system_id < v; });
  if (at == active_.end() || at->system_id != id) return -1;
  return at - active_.begin();
}

// AM.dat: class and previous call of each chosen licence.
bool UlsReader::read_amateur(std::string* error) {
  return read_dump_lines(
      am_, "AM", kAmFieldsNeeded, malformed_, progress_, error,
      [&](const Fields& fields, uint64_t id, int64_t line_number) {
        const int64_t index = find_licence(id);
        if (index < 0) return;
        AmateurPart& part = amateur_[static_cast<size_t>(index)];
        if (part.present) {
          malformed_.add(am_.name, line_number,
                         "system identifier " + std::to_string(id) + " already given at line " +
                             std::to_string(part.am_line));
          return;
        }
        part.present = true;
        part.am_line = static_cast<uint32_t>(line_number);
        const std::string_view op = trim_blanks(fields.at(6));
        const std::string_view previous_op = trim_blanks(fields.at(17));
        if (op.size() == 1) part.operator_class[0] = op[0];
        if (previous_op.size() == 1) part.previous_class[0] = previous_op[0];
        part.previous_call = ascii_upper(book_value(fields.at(16)));
      });
}

// EN.dat: names and address; the record line is made here.
bool UlsReader::read_entities(std::string* error) {
  RecordFields f;
  return read_dump_lines(
      en_, "EN", kEnFieldsNeeded, malformed_, progress_, error,
      [&](const Fields& fields, uint64_t id, int64_t line_number) {
        const int64_t index = find_licence(id);
        if (index < 0) return;
        RecordLine& record = records_[static_cast<size_t>(index)];
        if (!record.text.empty()) {
          malformed_.add(en_.name, line_number,
                         "system identifier " + std::to_string(id) + " already given at " +
                             record.origin);
          return;
        }
        const Licence& licence = active_[static_cast<size_t>(index)];
        const AmateurPart& part = amateur_[static_cast<size_t>(index)];
        f[0] = std::string(licence.key.bytes.data(), kCallFieldLength);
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
        record.origin = en_.name + ":" + std::to_string(line_number);
      });
}

// Previous calls that no record holds become cross-references; of several
// licences naming one old call the latest grant gets it.
bool UlsReader::add_cross_references() {
  std::vector<CallKey> held;
  held.reserve(active_.size());
  for (size_t i = 0; i < active_.size(); ++i) {
    if (records_[i].text.empty()) {
      ++stats().without_entity;
      continue;
    }
    held.push_back(active_[i].key);
    if (!amateur_[i].present) ++stats().without_amateur;
  }
  std::sort(held.begin(), held.end(), key_before);

  struct Reference {
    CallKey key;
    uint32_t index;
  };
  std::vector<Reference> references;
  for (size_t i = 0; i < active_.size(); ++i) {
    if (records_[i].text.empty() || amateur_[i].previous_call.empty()) continue;
    const std::optional<CallKey> key = us_key_of_whole_call(amateur_[i].previous_call);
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

  out_.lines.reserve(held.size() + references.size());
  for (RecordLine& record : records_) {
    if (!record.text.empty()) out_.lines.push_back(std::move(record));
  }
  stats().records_written = static_cast<int64_t>(out_.lines.size());
  records_ = std::vector<RecordLine>();
  for (size_t i = 0; i < references.size(); ++i) {
    if (i > 0 && references[i].key == references[i - 1].key) {
      ++stats().previous_claimed;
      continue;
    }
    const uint32_t index = references[i].index;
    RecordLine line;
    line.text = std::string(references[i].key.bytes.data(), kCallFieldLength) + "," +
                active_[index].call;
    line.origin = am_.name + ":" + std::to_string(amateur_[index].am_line);
    out_.lines.push_back(std::move(line));
    ++stats().cross_references;
  }
  return true;
}

}  // namespace

bool read_uls_dump(const std::string& dump_dir, UlsImport& out,
                   std::string* error, bool progress) {
  UlsReader reader(out, progress);
  return reader.read(dump_dir, error);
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

}  // namespace talven::tools
