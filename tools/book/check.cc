#include "book/check.h"

#include <algorithm>
#include <cerrno>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>

#include "base/text.h"
#include "book/book_format.h"
#include "system/paths.h"
#include "system/program_names.h"
#include "system/temporaries.h"
#include "format/block_index.h"
#include "format/book_limits.h"
#include "format/call_key.h"
#include "format/record.h"
#include "format/wp_format.h"
#include "io/progress.h"
#include "platform/file.h"
#include "platform/path.h"

namespace talven::tools {


namespace {

// Collects the problems, showing at most `limit` messages per file, and
// what to do about each file's problems.
class Report {
 public:
  explicit Report(int limit) : limit_(limit) {}

  // One problem of `path`, "PATH: message"; `remedy` says what mends it
  // and is shown once for the file, however many problems give it.
  void add(const std::string& path, const std::string& message,
           const std::string& remedy) {
    record(path, path + ": " + message, remedy);
  }
  // One problem of line `line` of `path`, "PATH:LINE: message".
  void add_line(const std::string& path, int64_t line,
                const std::string& message, const std::string& remedy) {
    record(path, path + ":" + std::to_string(line) + ": " + message, remedy);
  }

  CheckResult finish() {
    CheckResult result;
    result.messages = std::move(messages_);
    for (const std::string& path : order_) {
      const FileProblems& file = files_.at(path);
      if (file.count > limit_) {
        result.messages.push_back(path + ": " +
                                  std::to_string(file.count - limit_) +
                                  " more problems not shown");
      }
      for (const std::string& remedy : file.remedies) {
        result.messages.push_back(path + ": to mend it, " + remedy);
      }
    }
    result.problems = total_;
    return result;
  }

 private:
  struct FileProblems {
    int64_t count = 0;
    std::vector<std::string> remedies;
  };
  void record(const std::string& path, std::string text,
              const std::string& remedy) {
    auto [at, inserted] = files_.try_emplace(path);
    if (inserted) order_.push_back(path);
    FileProblems& file = at->second;
    ++total_;
    if (++file.count <= limit_) messages_.push_back(std::move(text));
    if (std::find(file.remedies.begin(), file.remedies.end(), remedy) ==
        file.remedies.end()) {
      file.remedies.push_back(remedy);
    }
  }

  int64_t limit_;
  std::map<std::string, FileProblems> files_;
  std::vector<std::string> order_;  // paths in the order of their first problem
  std::vector<std::string> messages_;
  int64_t total_ = 0;
};

// Calls `line` for every line of the file: its number (from 1), the byte
// where it starts, its text without the line feed and whether a line feed
// ended it.  `line` returns false to stop.  Returns false when the file
// cannot be read.
bool for_each_line(const FileHandle& file, Progress& progress,
                   const std::function<bool(int64_t, int64_t, std::string_view,
                                            bool)>& line) {
  int64_t length = file.length();
  std::string buffer;
  size_t used = 0;  // bytes of `buffer` already handed out
  int64_t position = 0;
  int64_t start = 0;
  int64_t number = 0;
  std::vector<char> chunk(1 << 20);
  for (;;) {
    int64_t got = read_at(file, position, chunk.data(), chunk.size());
    if (got < 0) return false;
    if (got == 0) break;
    position += got;
    buffer.erase(0, used);
    used = 0;
    buffer.append(chunk.data(), static_cast<size_t>(got));
    size_t feed;
    while ((feed = buffer.find('\n', used)) != std::string::npos) {
      std::string_view text(buffer.data() + used, feed - used);
      if (!line(++number, start, text, true)) return true;
      start += static_cast<int64_t>(feed - used) + 1;
      used = feed + 1;
    }
    progress.update(position, length);
  }
  if (used < buffer.size()) {
    line(++number, start, std::string_view(buffer).substr(used), false);
  }
  return true;
}

// What mends each kind of fault, shown once for each file that has it.
// ROOT and FILE stand for the user's installation and record file.
const char* build_flag(BookKind kind) {
  static constexpr const char* kFlags[kBookKindCount] = {"--us", "--uk",
                                                         "--italy", "--canada"};
  return kFlags[book_index(kind)];
}

std::string rebuild_book(BookKind kind) {
  return std::string("build the ") + book_label(kind) +
         " book again from its record file with talven-book build ROOT " +
         build_flag(kind) + " FILE" +
         (kind == BookKind::BOOK_US ? " (or talven-book import-uls)" : "");
}

std::string make_book(BookKind kind) {
  return std::string("build it from a record file with talven-book build "
                     "ROOT ") +
         build_flag(kind) + " FILE" +
         (kind == BookKind::BOOK_US ? " (or talven-book import-uls)" : "") +
         ", or make an empty one with talven-book init ROOT --call CALL";
}

constexpr const char* kRebuildIndex =
    "build the US book again (talven-book build ROOT --us FILE, or "
    "talven-book import-uls), which writes the index with it";
constexpr const char* kMendReference =
    "correct the cross-reference, or the record it leads to, in the record "
    "file and build the book again";
constexpr const char* kRebuildWp =
    "build the WP files again with talven-book wp ROOT --from FILE";
constexpr const char* kMakeWp =
    "build the WP files with talven-book wp ROOT --from FILE, or make empty "
    "ones with talven-book init ROOT --call CALL";

struct BookScan {
  bool present = false;
  std::vector<CallKey> keys;                    // one per line
  std::vector<int64_t> starts;                  // US book: line starts
  std::unordered_map<size_t, std::string> references;  // line -> call named
  std::string path;
};

// Where `text` is not valid text of `encoding`: the place of its first
// byte that is not, or nullopt.
std::optional<size_t> first_not_text(std::string_view text, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf8: return first_invalid_utf8(text);
    case TextEncoding::kCp437:
    case TextEncoding::kCp850: return std::nullopt;
    case TextEncoding::kWindows1252:
    case TextEncoding::kAscii: break;
  }
  for (size_t i = 0; i < text.size(); ++i) {
    if (code_page_character(encoding, static_cast<unsigned char>(text[i])) == 0xFFFD) return i;
  }
  return std::nullopt;
}

// What mends a line that is not text of `encoding`.
std::string mend_text(BookKind kind, TextEncoding encoding) {
  const char* name = text_encoding_name(encoding);
  std::string import;
  if (kind == BookKind::BOOK_US) import = "import it again with talven-book import-uls, or ";
  if (kind == BookKind::BOOK_CANADA) import = "import it again with talven-book import-ised, or ";
  return import + "build it again from a record file in " + name +
         " (talven-book build ROOT " + build_flag(kind) + " FILE); a book meant in another "
         "encoding is checked with talven-book check --text-encoding NAME";
}

void scan_book(const std::string& path, const FileHandle& file, BookKind kind, BookScan& scan,
               Report& report, Progress& progress, TextEncoding encoding) {
  scan.path = path;
  if (!file.is_open()) {
    report.add(scan.path,
               std::string("cannot be opened; every lookup in the ") +
                   book_label(kind) + " book ends in a failure notice",
               make_book(kind));
    return;
  }
  scan.present = true;
  int64_t length = file.length();
  if (length > kMaxBookBytes) {
    report.add(scan.path,
               "the book is " + std::to_string(length) +
                   " bytes long; the program's positions reach only "
                   "2147483647",
               "keep fewer or shorter records in the book, which the program "
               "can search only up to that length");
  }
  progress.start("checking " + scan.path);
  bool ok = for_each_line(
      file, progress,
      [&](int64_t number, int64_t start, std::string_view text, bool feed) {
        auto problem = [&](const std::string& message) {
          report.add_line(scan.path, number, message, rebuild_book(kind));
        };
        std::vector<std::string> found;
        byte_problems(text, found);
        for (const std::string& message : found) {
          problem(message + " (the line starts at byte " +
                  std::to_string(start) + ")");
        }
        if (!feed) {
          problem("the last line has no line feed, so the program never "
                  "finds it");
        }
        if (const std::optional<size_t> at = first_not_text(text, encoding)) {
          char byte[8];
          std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(text[*at]));
          report.add_line(scan.path, number,
                          std::string("byte ") + byte + " (byte " + std::to_string(*at + 1) +
                              " of the line) is not " + text_encoding_name(encoding) +
                              " text, so a host program that reads the book as such shows "
                              "other characters",
                          mend_text(kind, encoding));
        }
        std::string_view field = call_field(text);
        if (kind == BookKind::BOOK_US) {
          if (!is_us_key_form(field)) {
            std::optional<std::string> key = us_key_field(field, nullptr);
            problem("field 0 " + in_quotes(field) + " is not a US call key" +
                    (key ? " (the key is " + in_quotes(*key) + ")" : ""));
          }
        } else {
          std::string why = dx_call_problem(kind, field);
          if (!why.empty()) problem(why);
        }
        CallKey key = call_key_of(kind, text);
        if (!scan.keys.empty()) {
          const CallKey& before = scan.keys.back();
          if (compare_call(kind, before, key.bytes.data()) > 0) {
            problem("out of order: " + in_quotes(field) +
                    " sorts before the line above it, " + in_quotes(before.text()) +
                    ", so the search can miss either");
          }
        }
        if (std::optional<std::string> target = cross_reference_target(text)) {
          scan.references[scan.keys.size()] = *target;
        }
        scan.keys.push_back(key);
        if (kind == BookKind::BOOK_US) scan.starts.push_back(start);
        // The program's reader ends the book at a 0x1A byte.
        return text.find('\x1a') == std::string_view::npos;
      });
  progress.finish();
  if (!ok) {
    report.add(scan.path, "cannot be read",
               "look at the disk it is on, or build the book again");
  }
}

void check_index(const std::string& path, const FileHandle& file, const BookScan& book,
                 Report& report) {
  auto problem = [&](const std::string& message) {
    report.add(path, message, kRebuildIndex);
  };
  if (!file.is_open()) {
    problem("cannot be opened; every US lookup ends in a failure notice");
    return;
  }
  int64_t length = file.length();
  char raw[kIndexHeaderSize];
  if (length < kIndexHeaderSize ||
      read_at(file, 0, raw, kIndexHeaderSize) != kIndexHeaderSize) {
    problem("the header is only " + std::to_string(length) +
            " bytes long; it needs 48");
    return;
  }
  const IndexHeader header = parse_index_header(raw);
  if (!index_header_in_range(header)) {
    problem("header out of range: block size " +
            std::to_string(header.block_size) +
            " (byte 16; 1 to 2147483647), entry count " +
            std::to_string(header.entry_count) +
            " (byte 24; 0 to 32767), entry length " +
            std::to_string(header.entry_length) + " (byte 32; 6 to 8)");
    return;
  }
  int64_t count = header.entry_count;
  int64_t width = header.entry_length;
  int64_t whole = (length - kIndexHeaderSize) / width;
  if (whole < count) {
    problem("the header names " + std::to_string(count) +
            " entries, but the file ends at byte " + std::to_string(length) +
            " after " + std::to_string(whole) + " whole ones");
    count = whole;
  }
  if (!book.present) return;
  int64_t last_start = book.starts.empty() ? 0 : book.starts.back();
  int64_t needed = index_entries_needed(last_start, header.block_size);
  if (count < needed) {
    problem("the entries do not cover the book: " + std::to_string(count) +
            " entries of block size " + std::to_string(header.block_size) +
            " reach byte " + std::to_string(count * header.block_size) +
            ", the last line starts at byte " + std::to_string(last_start) +
            " (" + std::to_string(needed) + " entries needed)");
  } else if (header.entry_count > needed) {
    problem("entries from " + std::to_string(needed) +
            " on stand for blocks in which no line begins");
  }
  std::vector<char> entries(static_cast<size_t>(count * width));
  if (count > 0 &&
      read_at(file, kIndexHeaderSize, entries.data(), entries.size()) !=
          static_cast<int64_t>(entries.size())) {
    problem("cannot be read");
    return;
  }
  if (book.keys.empty()) return;
  // Entry i must be the key of the first line that begins after byte
  // i * block_size (entry 0: the first line); `line` walks forward to it.
  size_t line = 0;
  for (int64_t i = 0; i < std::min(count, needed); ++i) {
    if (i > 0) {
      while (line < book.starts.size() &&
             book.starts[line] <= i * header.block_size) {
        ++line;
      }
    }
    if (line >= book.keys.size()) break;
    const char* entry = entries.data() + i * width;
    if (std::memcmp(entry, book.keys[line].bytes.data(), kCallFieldLength) != 0) {
      std::string held(entry, kCallFieldLength);
      problem("entry " + std::to_string(i) + " (byte " +
              std::to_string(kIndexHeaderSize + i * width) + ") holds " +
              in_quotes(held) + ", but the first line after byte " +
              std::to_string(i * header.block_size) + " is line " +
              std::to_string(line + 1) + " of " + book.path + ", " +
              in_quotes(book.keys[line].text()));
    }
  }
}

void check_wp(const std::string& index_path, const std::string& records_path,
              const FileHandle& index, const FileHandle& records, Report& report) {
  auto problem = [&](const std::string& message) {
    report.add(index_path, message, kRebuildWp);
  };
  if (!index.is_open()) {
    report.add(index_path,
               "cannot be opened; every record found is followed by a "
               "failure notice",
               kMakeWp);
  }
  if (!records.is_open()) {
    report.add(records_path,
               "cannot be opened; every WP text found ends in a failure "
               "notice",
               kMakeWp);
  }
  if (!index.is_open()) return;
  int64_t length = index.length();
  int64_t count = length / kWpEntrySize;
  if (length % kWpEntrySize != 0) {
    problem("ends with a part entry of " +
            std::to_string(length % kWpEntrySize) +
            " bytes, which is never matched");
  }
  int64_t record_count =
      records.is_open() ? records.length() / kWpRecordSize : -1;
  std::vector<unsigned char> bytes(static_cast<size_t>(count * kWpEntrySize));
  if (count > 0 && read_at(index, 0, bytes.data(), bytes.size()) !=
                       static_cast<int64_t>(bytes.size())) {
    problem("cannot be read");
    return;
  }
  char before[kWpKeyLength + 1] = {};
  for (int64_t i = 0; i < count; ++i) {
    const unsigned char* entry = bytes.data() + i * kWpEntrySize;
    char key[kWpKeyLength + 1] = {};
    std::memcpy(key, entry, kWpKeyLength);
    std::string where = "entry " + std::to_string(i) + " (byte " +
                        std::to_string(i * kWpEntrySize) + ", " + in_quotes(key) +
                        ")";
    if (i > 0) {
      int c = compare_wp_key(before, entry);
      if (c > 0) {
        problem(where + " sorts before the entry above it, " +
                in_quotes(before) + "; the search can miss either");
      } else if (c == 0) {
        problem(where + " repeats the key of the entry above it");
      }
    }
    int32_t number = wp_entry_record(entry);
    if (record_count >= 0 && number >= record_count) {
      problem(where + " names record " + std::to_string(number) + ", but " +
              records_path + " holds " + std::to_string(record_count) +
              " records");
    }
    std::memcpy(before, key, sizeof before);
  }
}

using BookScans = std::array<BookScan, kBookKindCount>;

// The line of `kind` that the program's scan stops on for `key`, or -1.
int64_t line_found(const BookScans& books, BookKind kind, const CallKey& key) {
  const std::vector<CallKey>& keys = books[book_index(kind)].keys;
  auto at = std::partition_point(keys.begin(), keys.end(), [&](const CallKey& k) {
    return compare_call(kind, key, k.bytes.data()) > 0;
  });
  if (at == keys.end() || compare_call(kind, key, at->bytes.data()) != 0) {
    return -1;
  }
  return at - keys.begin();
}

// Follows the chain of cross-references that starts at `line` of `book`
// as the program would, and reports where it goes wrong.  A reference
// that goes wrong further down the chain is named with the line it stands
// on, so the message of every line that leads to it points at the one to
// mend.
void follow_chain(const BookScans& books, BookKind book_kind, size_t line,
                  Report& report) {
  const BookScan& book = books[book_index(book_kind)];
  auto problem = [&](const std::string& message) {
    report.add_line(book.path, static_cast<int64_t>(line) + 1, message,
                    kMendReference);
  };
  std::vector<std::pair<BookKind, int64_t>> chain = {
      {book_kind, static_cast<int64_t>(line)}};
  std::string path_text = in_quotes(book.keys[line].text());
  std::string target = book.references.at(line);
  // What went wrong with `target`, said of the line that names it: this
  // line, or the last line of the chain so far.
  auto broken = [&](const std::string& what) {
    if (chain.size() == 1) {
      problem("cross-reference to " + in_quotes(target) + ", " + what);
      return;
    }
    const auto [kind, at] = chain.back();
    problem("cross-reference chain " + path_text + " breaks at line " +
            std::to_string(at + 1) + " of " + books[book_index(kind)].path +
            ": its cross-reference to " + in_quotes(target) + ", " + what);
  };
  // Each step either ends the walk or adds a line to the chain, which the
  // depth limit bounds.
  for (;;) {
    path_text += " -> " + in_quotes(target);
    const std::optional<SearchForm> form = search_form(target);
    if (!form) {
      broken("which the program cannot look up: " + in_quotes(target) +
             " does not have the US form");
      return;
    }
    const BookScan& next_book = books[book_index(form->kind)];
    const int64_t found =
        next_book.present ? line_found(books, form->kind, form->key) : -1;
    if (found < 0) {
      broken(std::string("which the ") + book_label(form->kind) +
             " book does not hold");
      return;
    }
    const std::pair<BookKind, int64_t> step{form->kind, found};
    if (std::find(chain.begin(), chain.end(), step) != chain.end()) {
      problem("cross-reference cycle: " + path_text);
      return;
    }
    auto next = next_book.references.find(static_cast<size_t>(found));
    if (next == next_book.references.end()) return;  // a record
    chain.push_back(step);
    if (static_cast<int>(chain.size()) > kMaxCrossReferences) {
      problem("a chain of more than " + std::to_string(kMaxCrossReferences) +
              " cross-references: " + path_text);
      return;
    }
    target = next->second;
  }
}

void check_cross_references(const BookScans& books, Report& report) {
  for (BookKind kind : kBookKinds) {
    const BookScan& book = books[book_index(kind)];
    std::vector<size_t> lines;
    for (const auto& entry : book.references) lines.push_back(entry.first);
    std::sort(lines.begin(), lines.end());
    for (size_t line : lines) follow_chain(books, kind, line, report);
  }
}

}  // namespace

void CheckResult::add(const std::string& path, const std::string& message) {
  messages.push_back(path + ": " + message);
  ++problems;
}

void CheckResult::append(CheckResult other) {
  messages.insert(messages.end(),
                  std::make_move_iterator(other.messages.begin()),
                  std::make_move_iterator(other.messages.end()));
  warnings.insert(warnings.end(),
                  std::make_move_iterator(other.warnings.begin()),
                  std::make_move_iterator(other.warnings.end()));
  problems += other.problems;
}

InstallationFiles files_below(const std::string& root) {
  InstallationFiles files;
  for (BookKind kind : kBookKinds) {
    files.books[book_index(kind)] = book_host_path(root, book_file_name(kind));
  }
  files.index = book_host_path(root, kIndexFileName);
  files.wp_index = wp_index_host_path(root);
  files.wp_records = wp_records_host_path(root);
  return files;
}

InstallationFiles files_as_composed(const std::string& book_root,
                                    const std::string& wp_home) {
  InstallationFiles files;
  for (BookKind kind : kBookKinds) {
    files.books[book_index(kind)] = book_root + book_file_name(kind);
  }
  files.index = book_root + kIndexFileName;
  const std::string wp_dir = wp_home + kWpDirectoryName;
  files.wp_index = wp_dir + kWpIndexName;
  files.wp_records = wp_dir + kWpRecordsName;
  return files;
}

namespace {

// The temporaries that killed writes left where a write of these files
// makes its own: beside each book, and beside the directories of the two
// sets (CALLBK and wp).
std::vector<std::string> stale_warnings(System& system, const InstallationFiles& files) {
  std::vector<std::string> dirs;
  auto add = [&dirs](const std::string& path, int up) {
    if (path.empty()) return;
    std::string dir = host_name(path);
    for (int i = 0; i < up; ++i) dir = parent_path(dir);
    const std::string text = dir.empty() ? "." : dir;
    if (std::find(dirs.begin(), dirs.end(), text) == dirs.end()) dirs.push_back(text);
  };
  add(files.books[book_index(BookKind::BOOK_US)], 2);
  for (BookKind kind : kBookKinds) {
    if (kind != BookKind::BOOK_US) add(files.books[book_index(kind)], 1);
  }
  add(files.wp_index, 2);
  std::vector<std::string> warnings;
  // A single book's previous generation goes as soon as its switch is
  // done: one still there could not be removed (on Windows, a file made
  // read-only), and the next write of the book removes it.
  for (BookKind kind : kBookKinds) {
    const std::string& path = files.books[book_index(kind)];
    if (kind == BookKind::BOOK_US || path.empty()) continue;
    const std::string book = host_name(path);
    // Named as the write names it.
    const std::string previous = parent_of(book) + "/." + file_name(book) + ".previous";
    FileStatus st;
    if (system.status(previous, Follow::kNo, &st) && st.is_file()) {
      warnings.push_back(previous + ": the previous generation of " + file_name(book) +
                         ", left by a write that could not remove it (" +
                         with_commas(st.size) + " bytes); the next talven-book write of the "
                         "book removes it, or remove it yourself");
    }
  }
  for (const std::string& dir : dirs) {
    for (const StaleTemporary& stale : stale_temporaries(system, dir)) {
      warnings.push_back(stale.path + ": left by a write that was stopped (" +
                         with_commas(stale.bytes) +
                         " bytes); the next talven-book write removes it, or remove it "
                         "yourself");
    }
  }
  return warnings;
}

}  // namespace

CheckResult check_files(System& system, const InstallationFiles& given,
                        const CheckOptions& options) {
  // Root reads no file another user could have put on the way: each is
  // opened first as a write of it would reach it.
  CheckResult refused;
  InstallationFiles files = given;
  if (system.is_root() && options.owner.known) {
    std::vector<std::string*> paths = {&files.index, &files.wp_index, &files.wp_records};
    for (std::string& book : files.books) paths.push_back(&book);
    for (std::string* path : paths) {
      if (path->empty()) continue;
      std::string why;
      const Descriptor fd = open_installation_file(system, map_path(*path), options.owner, &why);
      if (!fd.is_open() && errno != ENOENT && errno != ENOTDIR) {
        refused.add(*path, why + "; it was not read");
        path->clear();
      }
    }
  }
  Report report(options.max_per_file);
  Progress progress;
  progress.enabled = options.progress;
  // The files of a set are opened together before either is read, as the
  // program opens them: a set switched in while the check reads is checked
  // old or new, never the new index against the old book.
  const std::string& us_path = files.books[book_index(BookKind::BOOK_US)];
  std::vector<FileHandle> us_set = open_named_set({us_path, files.index});
  std::vector<FileHandle> wp_set = open_named_set({files.wp_index, files.wp_records});
  BookScans books;
  for (BookKind kind : kBookKinds) {
    const std::string& path = files.books[book_index(kind)];
    if (path.empty()) continue;
    const FileHandle dx_book = kind == BookKind::BOOK_US ? FileHandle() : open_named_file(path);
    const FileHandle& file = kind == BookKind::BOOK_US ? us_set[0] : dx_book;
    scan_book(path, file, kind, books[book_index(kind)], report, progress,
              options.text_encoding);
  }
  if (!files.index.empty()) {
    check_index(files.index, us_set[1], books[book_index(BookKind::BOOK_US)], report);
  }
  check_cross_references(books, report);
  if (!files.wp_index.empty()) {
    check_wp(files.wp_index, files.wp_records, wp_set[0], wp_set[1], report);
  }
  CheckResult result = std::move(refused);
  result.append(report.finish());
  result.warnings = stale_warnings(system, given);
  return result;
}

std::vector<std::string> check_installation(System& system, const std::string& root,
                                            const CheckOptions& options) {
  return check_files(system, files_below(root), options).messages;
}

}  // namespace talven::tools
