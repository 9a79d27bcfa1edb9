#include "book/wp_build.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "base/ascii.h"
#include "base/text.h"
#include "book/book_format.h"
#include "commit/pending_files.h"
#include "format/wp_format.h"
#include "io/progress.h"
#include "records/record_file.h"

namespace talven::tools {

namespace {

namespace fs = std::filesystem;

// Highest WP record count whose last record the program can still reach
// with a 32-bit byte position.
constexpr int64_t kMaxWpRecords = INT32_MAX / kWpRecordSize;

// Capitals for the call and every refusal of the line into `outcome`.
void check_wp_line(WpLine& line, Outcome& outcome) {
  auto refuse = [&](const std::string& message) {
    outcome.refuse(Refusal::Kind::kRecord, line.origin + ": " + message);
  };
  line.call = ascii_upper(line.call);
  if (line.call.empty()) {
    refuse("the call is empty");
  } else if (line.call.size() > static_cast<size_t>(kWpKeyLength)) {
    refuse("call " + in_quotes(line.call) + " has more than 6 characters; the WP "
           "key holds 6");
  } else if (!std::all_of(line.call.begin(), line.call.end(), is_ascii_alnum)) {
    refuse("call " + in_quotes(line.call) + " holds a character other than a "
           "letter or digit, which the program never looks up");
  }
  if (line.text.size() > static_cast<size_t>(kWpTextLength)) {
    refuse("text of " + std::to_string(line.text.size()) +
           " bytes; a WP text holds at most 162");
  }
  if (line.text.find_first_of(std::string_view("\0\r\n", 3)) !=
      std::string::npos) {
    refuse("the text holds a NUL, carriage return or line feed");
  }
}

}  // namespace

std::vector<WpLine> wp_lines_from_records(const RecordLines& lines, Outcome& outcome) {
  std::vector<WpLine> out;
  lines.for_each([&](size_t i, std::string_view text) {
    if (text.empty()) return;
    const size_t comma = text.find(',');
    if (comma == std::string::npos) {
      outcome.refuse(Refusal::Kind::kRecord,
                     lines.origin(i) + ": no comma; a WP line is CALL,TEXT");
      return;
    }
    out.push_back({std::string(text.substr(0, comma)), std::string(text.substr(comma + 1)),
                   lines.origin(i)});
  });
  return out;
}

Outcome build_wp(const std::string& root, std::vector<WpLine>& lines,
                 const BuildOptions& options) {
  Outcome result;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].origin.empty()) {
      lines[i].origin = "WP record " + std::to_string(i + 1);
    }
    check_wp_line(lines[i], result);
  }
  if (static_cast<int64_t>(lines.size()) > kMaxWpRecords) {
    result.refuse(Refusal::Kind::kSize, with_commas(static_cast<int64_t>(lines.size())) +
                                            " WP texts; WP.SYS can hold at most " +
                                            with_commas(kMaxWpRecords));
  }
  if (!result.ok()) return result;

  // The calls are checked: each is at most six bytes, and an entry's key
  // is the call filled up with zero bytes.
  auto entry_key = [](const std::string& call) {
    return wp_entry_bytes(call, 0);
  };
  auto before = [&](const WpLine& a, const WpLine& b) {
    return compare_wp_key(a.call.c_str(), reinterpret_cast<const unsigned char*>(
                                              entry_key(b.call).data())) < 0;
  };
  std::stable_sort(lines.begin(), lines.end(), before);
  for (size_t i = 1; i < lines.size(); ++i) {
    if (!before(lines[i - 1], lines[i])) {
      result.refuse(Refusal::Kind::kDuplicate, lines[i].origin + ": a second WP text for " +
                                                   lines[i].call + "; the first is at " +
                                                   lines[i - 1].origin);
    }
  }
  if (!result.ok()) return result;

  PendingFiles pending(options.faults, installation_owner(root));
  pending.plan_in(root);
  std::string error;
  const std::string index_path = wp_index_host_path(root);
  const std::string records_path = wp_records_host_path(root);
  // The two files switch together, as the directory wp.
  const std::string wp_dir = fs::path(index_path).parent_path().string();
  PendingFile* index = pending.open_in_set(wp_dir, "WP_SYS.NDX", &error);
  PendingFile* records = index ? pending.open_in_set(wp_dir, "WP.SYS", &error) : nullptr;
  if (!records) {
    result.fail(error);
    result.fail("nothing was switched in: the installation is as it was");
    return result;
  }
  Progress progress;
  progress.enabled = options.progress;
  progress.start("writing " + records_path);
  for (size_t i = 0; i < lines.size(); ++i) {
    PendingFiles::write(*index,
                        wp_entry_bytes(lines[i].call, static_cast<int32_t>(i)));
    PendingFiles::write(*records, wp_record_bytes(lines[i].text));
    if ((i & 0xffff) == 0) {
      progress.update(static_cast<int64_t>(i), static_cast<int64_t>(lines.size()));
    }
  }
  progress.finish();
  if (pending.commit(result.failures)) {
    result.written = {index_path, records_path};
    result.notes = pending.notes();
  } else {
    result.left_changes = pending.left_changes();
  }
  return result;
}

Outcome build_wp_from_file(const WpRequest& request) {
  RecordLines records;
  std::string error;
  Outcome outcome;
  if (!read_record_file(request.from, records, &error)) {
    outcome.refuse(Refusal::Kind::kSource, error);
    return outcome;
  }
  std::vector<WpLine> lines = wp_lines_from_records(records, outcome);
  if (!outcome.ok()) return outcome;
  return build_wp(request.root, lines, request.options);
}

}  // namespace talven::tools
