#include "book_build.h"

#include <algorithm>
#include <cstring>

#include "book_format.h"
#include "pending_file.h"
#include "search/block_index.h"
#include "search/call_key.h"
#include "wp/wp_key.h"

namespace talven::tools {

namespace {

constexpr int64_t kMaxGivenBlockSize = 99999999;  // 8 digits in the header
// Highest WP record count whose last record the program can still reach
// with a 32-bit byte position.
constexpr int64_t kMaxWpRecords = INT32_MAX / kWpRecordSize;

std::string origin_of(const std::string& origin, const char* what, size_t i) {
  if (!origin.empty()) return origin;
  return std::string(what) + " record " + std::to_string(i + 1);
}

std::string with_commas(int64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0 && digits[i - 1] != '-') out += ',';
    out += digits[i];
  }
  return out;
}

// Brings field 0 of every line into the book's search form and collects
// what the program could not search.  Empty lines are dropped.
void prepare_book(BookKind kind, std::vector<RecordLine>& lines,
                  std::vector<std::string>& problems) {
  std::string label = std::string(book_label(kind)) + " book";
  size_t kept = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    RecordLine& line = lines[i];
    if (line.text.empty()) continue;
    std::string origin = origin_of(line.origin, label.c_str(), i);
    std::vector<std::string> found;
    byte_problems(line.text, found);
    if (found.empty()) {
      std::string_view field = call_field(line.text);
      std::string rest = line.text.substr(field.size());
      std::string why;
      if (kind == BOOK_US) {
        std::optional<std::string> key = us_key(field, &why);
        if (key) line.text = *key + rest;
      } else {
        std::string call(field);
        for (char& c : call) {
          if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        why = dx_call_problem(kind, call);
        if (why.empty()) line.text = call + rest;
      }
      if (!why.empty()) found.push_back(why);
      // The key form can make a line longer (K3A becomes "K 3A  ").
      if (found.empty()) byte_problems(line.text, found);
    }
    for (const std::string& message : found) {
      problems.push_back(origin + ": " + message);
    }
    if (line.origin.empty()) line.origin = origin;
    if (kept != i) lines[kept] = std::move(line);
    ++kept;
  }
  lines.resize(kept);
}

int64_t book_bytes(const std::vector<RecordLine>& lines,
                   int64_t* last_line_start) {
  int64_t total = 0;
  *last_line_start = 0;
  for (const RecordLine& line : lines) {
    *last_line_start = total;
    total += static_cast<int64_t>(line.text.size()) + 1;
  }
  return total;
}

}  // namespace

BuildResult build_books(const std::string& root, BookLines& books,
                        const BuildOptions& options) {
  BuildResult result;
  Progress progress;
  progress.enabled = options.progress;
  for (int k = 0; k < 4; ++k) {
    if (books[k]) prepare_book(static_cast<BookKind>(k), *books[k], result.problems);
  }
  if (!result.ok()) return result;

  for (int k = 0; k < 4; ++k) {
    if (!books[k]) continue;
    BookKind kind = static_cast<BookKind>(k);
    std::vector<RecordLine>& lines = *books[k];
    if (options.progress) {
      std::fprintf(stderr, "talven-book: sorting %s records of the %s book\n",
                   with_commas(static_cast<int64_t>(lines.size())).c_str(),
                   book_label(kind));
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [kind](const RecordLine& a, const RecordLine& b) {
                       CallKey key = call_key_of(kind, a.text);
                       return compare_call(kind, key.bytes, b.text.c_str()) < 0;
                     });
    if (!options.allow_duplicates) {
      for (size_t i = 1; i < lines.size(); ++i) {
        CallKey key = call_key_of(kind, lines[i - 1].text);
        if (compare_call(kind, key.bytes, lines[i].text.c_str()) == 0) {
          result.problems.push_back(
              lines[i].origin + ": the key \"" + std::string(key.bytes) +
              "\" is already held by the record at " + lines[i - 1].origin +
              " (--allow-duplicates keeps both, the first given first)");
        }
      }
    }
    int64_t last_start = 0;
    int64_t bytes = book_bytes(lines, &last_start);
    if (bytes > kMaxBookBytes) {
      result.problems.push_back(
          book_host_path(root, book_file_name(kind)) + ": the book would hold " +
          with_commas(bytes) + " bytes; the program's positions reach only " +
          with_commas(kMaxBookBytes));
      continue;
    }
    if (kind != BOOK_US) continue;
    int64_t block_size = options.block_size;
    if (block_size == 0) {
      block_size = choose_block_size(last_start);
    } else if (block_size < 1 || block_size > kMaxGivenBlockSize) {
      result.problems.push_back("block size " + std::to_string(block_size) +
                                " is outside 1 to 99,999,999");
      continue;
    }
    int64_t entries = index_entries_needed(last_start, block_size);
    if (entries > kMaxEntryCount) {
      result.problems.push_back(
          "block size " + std::to_string(block_size) + " needs " +
          with_commas(entries) + " index entries; the index holds at most " +
          "32,767 (leave --block-size out to choose one that fits)");
      continue;
    }
    result.block_size = block_size;
    result.entry_count = entries;
  }
  if (!result.ok()) return result;

  PendingFiles pending;
  std::string error;
  for (int k = 0; k < 4; ++k) {
    if (!books[k]) continue;
    BookKind kind = static_cast<BookKind>(k);
    const std::vector<RecordLine>& lines = *books[k];
    std::string path = book_host_path(root, book_file_name(kind));
    PendingFile* book = pending.open(path, &error);
    if (!book) {
      result.problems.push_back(error);
      return result;
    }
    result.written.push_back(path);
    // Entry i is the key of the first line that begins after byte
    // i * block_size; entry 0 that of the first line.
    std::string entries;
    int64_t next_block = 1;
    int64_t position = 0;
    int64_t last_start = 0;
    int64_t total = book_bytes(lines, &last_start);
    progress.start("writing " + path);
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::string& text = lines[i].text;
      if (kind == BOOK_US) {
        if (i == 0) entries.append(text, 0, kCallFieldLength);
        while (next_block < result.entry_count &&
               next_block * result.block_size < position) {
          entries.append(text, 0, kCallFieldLength);
          ++next_block;
        }
      }
      PendingFiles::write(*book, text);
      PendingFiles::write(*book, "\n");
      position += static_cast<int64_t>(text.size()) + 1;
      if ((i & 0xffff) == 0) progress.update(position, total);
    }
    progress.finish();
    if (kind != BOOK_US) continue;
    if (lines.empty()) entries.assign(kCallFieldLength, ' ');
    std::string index_path = book_host_path(root, kIndexFileName);
    PendingFile* index = pending.open(index_path, &error);
    if (!index) {
      result.problems.push_back(error);
      return result;
    }
    result.written.push_back(index_path);
    PendingFiles::write(*index,
                        index_header_text(result.block_size, result.entry_count));
    PendingFiles::write(*index, entries);
  }
  if (!pending.commit(result.problems)) result.written.clear();
  return result;
}

BuildResult build_wp(const std::string& root, std::vector<WpLine>& lines,
                     const BuildOptions& options) {
  BuildResult result;
  for (size_t i = 0; i < lines.size(); ++i) {
    WpLine& line = lines[i];
    if (line.origin.empty()) line.origin = origin_of("", "WP", i);
    auto refuse = [&](const std::string& message) {
      result.problems.push_back(line.origin + ": " + message);
    };
    for (char& c : line.call) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (line.call.empty()) {
      refuse("the call is empty");
    } else if (line.call.size() > static_cast<size_t>(kWpKeyLength)) {
      refuse("call \"" + line.call + "\" has more than 6 characters; the WP "
             "key holds 6");
    } else {
      for (char c : line.call) {
        bool alnum = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum) {
          refuse("call \"" + line.call + "\" holds a character other than a "
                 "letter or digit, which the program never looks up");
          break;
        }
      }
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
  if (static_cast<int64_t>(lines.size()) > kMaxWpRecords) {
    result.problems.push_back(with_commas(static_cast<int64_t>(lines.size())) +
                              " WP texts; WP.SYS can hold at most " +
                              with_commas(kMaxWpRecords));
  }
  if (!result.ok()) return result;

  auto entry_key = [](const std::string& call) {
    std::array<unsigned char, kWpKeyLength> key{};
    std::memcpy(key.data(), call.data(), call.size());
    return key;
  };
  std::stable_sort(lines.begin(), lines.end(),
                   [&](const WpLine& a, const WpLine& b) {
                     return compare_wp_key(a.call.c_str(),
                                           entry_key(b.call).data()) < 0;
                   });
  for (size_t i = 1; i < lines.size(); ++i) {
    if (compare_wp_key(lines[i - 1].call.c_str(),
                       entry_key(lines[i].call).data()) == 0) {
      result.problems.push_back(lines[i].origin + ": a second WP text for " +
                                lines[i].call + "; the first is at " +
                                lines[i - 1].origin);
    }
  }
  if (!result.ok()) return result;

  PendingFiles pending;
  std::string error;
  std::string index_path = wp_index_host_path(root);
  std::string records_path = wp_records_host_path(root);
  PendingFile* index = pending.open(index_path, &error);
  PendingFile* records = index ? pending.open(records_path, &error) : nullptr;
  if (!records) {
    result.problems.push_back(error);
    return result;
  }
  Progress progress;
  progress.enabled = options.progress;
  progress.start("writing " + records_path);
  for (size_t i = 0; i < lines.size(); ++i) {
    char entry[kWpEntrySize] = {};
    std::memcpy(entry, lines[i].call.data(), lines[i].call.size());
    uint32_t number = static_cast<uint32_t>(i);
    for (int b = 0; b < 4; ++b) {
      entry[kWpKeyLength + b] = static_cast<char>((number >> (8 * b)) & 0xff);
    }
    PendingFiles::write(*index, std::string_view(entry, kWpEntrySize));
    std::string record(kWpRecordSize, '\0');
    std::memset(record.data(), ' ', kWpTextOffset);
    record.replace(kWpTextOffset, lines[i].text.size(), lines[i].text);
    PendingFiles::write(*records, record);
    if ((i & 0xffff) == 0) progress.update(static_cast<int64_t>(i),
                                           static_cast<int64_t>(lines.size()));
  }
  progress.finish();
  if (pending.commit(result.problems)) {
    result.written = {index_path, records_path};
  }
  return result;
}

}  // namespace talven::tools
