#include "book/wp_build.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "base/ascii.h"
#include "base/decimal.h"
#include "base/text.h"
#include "book/book_format.h"
#include "book/build.h"
#include "commit/pending_files.h"
#include "format/wp_format.h"
#include "io/progress.h"
#include "records/line_sorter.h"
#include "records/record_file.h"
#include "system/owner.h"
#include "system/paths.h"

namespace talven::tools {

namespace {

// Highest WP record count whose last record the program can still reach
// with a 32-bit byte position.
constexpr int64_t kMaxWpRecords = INT32_MAX / kWpRecordSize;

// The WP texts as they come in: each call brought into capitals and
// checked, the texts sorted by call (records/line_sorter.h), so that the
// memory the build takes does not grow with them.
class WpIntake {
 public:
  WpIntake(System& system, const std::string& root, Outcome& outcome)
      : outcome_(outcome), refusals_(outcome, "WP texts") {
    sorter_.spill_in(system, root);
    names_.emplace_back();
  }

  // Numbers the file `name` the texts come from, for `take` (0 is none).
  uint16_t file(const std::string& name) {
    names_.push_back(name);
    return static_cast<uint16_t>(names_.size() - 1);
  }

  // Takes the text `text` of `call` from `file`, line `line` (of no file:
  // its place, counted from 1).  Returns false once there are more than
  // WP.SYS can hold, which is refused: the reading ends there.
  bool take(std::string_view call, std::string_view text, uint16_t file, uint32_t line) {
    if (++taken_ > kMaxWpRecords) {
      outcome_.refuse(Refusal::Kind::kSize, "more than " + with_commas(kMaxWpRecords) +
                                                " WP texts; WP.SYS can hold at most " +
                                                with_commas(kMaxWpRecords) +
                                                ", so the reading stopped there");
      return false;
    }
    const std::string upper = ascii_upper(call);
    bool refused = false;
    const auto refuse_it = [&](const std::string& why) {
      refuse(file, line, why);
      refused = true;
    };
    if (upper.empty()) {
      refuse_it("the call is empty");
    } else if (upper.size() > static_cast<size_t>(kWpKeyLength)) {
      refuse_it("call " + in_quotes(upper) + " has more than 6 characters; the WP key holds 6");
    } else if (!std::all_of(upper.begin(), upper.end(), is_ascii_alnum)) {
      refuse_it("call " + in_quotes(upper) + " holds a character other than a letter or "
                "digit, which the program never looks up");
    }
    if (text.size() > static_cast<size_t>(kWpTextLength)) {
      refuse_it("text of " + std::to_string(text.size()) + " bytes; a WP text holds at most 162");
    }
    if (text.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos) {
      refuse_it("the text holds a NUL, carriage return or line feed");
    }
    if (!refused) {
      // The program's WP key order (compare_wp_key) is that of the calls'
      // unsigned bytes, filled up with zero bytes.
      SortKey key{};
      std::copy(upper.begin(), upper.end(), key.begin());
      sorter_.add(key, text, file, line);
    }
    return true;
  }

  // Refuses line `line` of `file` for `why` (book/outcome.h
  // LineRefusals).
  void refuse(uint16_t file, uint32_t line, const std::string& why,
              Refusal::Kind kind = Refusal::Kind::kRecord) {
    refusals_.refuse(kind, origin(file, line) + ": " + why);
  }

  void finish() {
    sorter_.finish();
    refusals_.count_unlisted();
  }

  void count_unlisted() { refusals_.count_unlisted(); }

  std::string origin(uint16_t file, uint32_t line) const {
    if (file == 0) return "WP record " + std::to_string(line);
    if (line == 0) return names_[file];
    return names_[file] + ":" + std::to_string(line);
  }

  const LineSorter& sorter() const { return sorter_; }

 private:
  Outcome& outcome_;
  LineRefusals refusals_;
  LineSorter sorter_;
  std::vector<std::string> names_;
  int64_t taken_ = 0;
};

// Refuses a second text for one call, then writes the WP files of the
// texts taken into `intake`, as build_wp does.
void write_wp(System& system, const std::string& root, WpIntake& intake, Outcome& result,
              const BuildOptions& options) {
  if (!result.ok()) return;
  std::string previous;
  uint16_t previous_file = 0;
  uint32_t previous_line = 0;
  int64_t i = 0;
  intake.sorter().merge([&](const SortedLine& line) {
    const std::string call(line.key.data(), strnlen(line.key.data(), kWpKeyLength));
    if (i++ > 0 && call == previous) {
      intake.refuse(line.file, line.line,
                    "a second WP text for " + call + "; the first is at " +
                        intake.origin(previous_file, previous_line),
                    Refusal::Kind::kDuplicate);
    }
    previous = call;
    previous_file = line.file;
    previous_line = line.line;
  });
  intake.count_unlisted();
  if (!result.ok()) return;

  PendingFiles pending(system, options.faults,
                       options.owner.value_or(installation_owner(system, root)));
  pending.plan_in(root);
  std::string error;
  const std::string index_path = wp_index_host_path(root);
  const std::string records_path = wp_records_host_path(root);
  // The two files switch together, as the directory wp.
  const std::string wp_dir = parent_path(index_path);
  PendingFile* index = pending.open_in_set(wp_dir, "WP_SYS.NDX", &error);
  PendingFile* records = index ? pending.open_in_set(wp_dir, "WP.SYS", &error) : nullptr;
  if (!records) {
    result.fail(error);
    result.fail("nothing was switched in: the installation is as it was");
    return;
  }
  Progress progress;
  progress.enabled = options.progress;
  progress.start("writing " + records_path);
  const int64_t total = intake.sorter().size();
  int32_t record = 0;
  intake.sorter().merge([&](const SortedLine& line) {
    const std::string_view call(line.key.data(), strnlen(line.key.data(), kWpKeyLength));
    PendingFiles::write(*index, wp_entry_bytes(call, record));
    PendingFiles::write(*records, wp_record_bytes(line.text));
    if ((record++ & 0xffff) == 0) progress.update(record, total);
  });
  progress.finish();
  if (pending.commit(result.failures)) {
    result.written = {index_path, records_path};
    result.notes = pending.notes();
  } else {
    result.left_changes = pending.left_changes();
  }
}

}  // namespace

Outcome build_wp(System& system, const std::string& root, std::vector<WpLine>& lines,
                 const BuildOptions& options) {
  Outcome result;
  WpIntake intake(system, root, result);
  std::vector<std::pair<std::string, uint16_t>> files;
  for (size_t i = 0; i < lines.size(); ++i) {
    const WpLine& line = lines[i];
    bool going;
    if (line.origin.empty()) {
      going = intake.take(line.call, line.text, 0, static_cast<uint32_t>(i + 1));
    } else {
      // "NAME:N" is line N of the file NAME; any other origin a file.
      const size_t colon = line.origin.rfind(':');
      const std::optional<uint64_t> number =
          colon == std::string::npos ? std::nullopt
                                     : parse_unsigned(std::string_view(line.origin).substr(colon + 1));
      const bool numbered = number && *number <= UINT32_MAX;
      const std::string name = numbered ? line.origin.substr(0, colon) : line.origin;
      auto known = std::find_if(files.begin(), files.end(),
                                [&](const auto& f) { return f.first == name; });
      if (known == files.end()) known = files.insert(files.end(), {name, intake.file(name)});
      going = intake.take(line.call, line.text, known->second,
                          numbered ? static_cast<uint32_t>(*number) : 0);
    }
    if (!going) break;
  }
  intake.finish();
  write_wp(system, root, intake, result, options);
  return result;
}

Outcome build_wp_from_file(System& system, const WpRequest& request) {
  if (std::optional<Refusal> refusal = root_refusal(system, request.root)) {
    Outcome refused;
    refused.refusals.push_back(*refusal);
    return refused;
  }
  Outcome result;
  WpIntake intake(system, request.root, result);
  const uint16_t file = intake.file(request.from);
  std::string error;
  // Read straight into the intake: the texts are never all held.
  if (!stream_record_file(
          system, request.from,
          [&](std::string_view text, uint32_t number) {
            if (text.empty()) return true;
            const size_t comma = text.find(',');
            if (comma == std::string_view::npos) {
              intake.refuse(file, number, "no comma; a WP line is CALL,TEXT");
              return true;
            }
            return intake.take(text.substr(0, comma), text.substr(comma + 1), file, number);
          },
          &error)) {
    Outcome refused;
    refused.refuse(Refusal::Kind::kSource, error);
    return refused;
  }
  intake.finish();
  write_wp(system, request.root, intake, result, request.options);
  return result;
}

}  // namespace talven::tools
