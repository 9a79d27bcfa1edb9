#include "book/build.h"

#include <algorithm>
#include <cstdio>

#include "base/ascii.h"
#include "base/text.h"
#include "book/book_format.h"
#include "format/block_index.h"
#include "format/book_limits.h"
#include "io/pending_files.h"
#include "io/progress.h"

namespace talven::tools {

namespace {

std::string origin_of(const std::string& origin, const std::string& what,
                      size_t i) {
  if (!origin.empty()) return origin;
  return what + " record " + std::to_string(i + 1);
}

// Brings field 0 of every line into the book's search form and collects
// what the program could not search.  Empty lines are dropped.
void prepare_book(BookKind kind, std::vector<RecordLine>& lines,
                  std::vector<std::string>& problems) {
  const std::string label = std::string(book_label(kind)) + " book";
  size_t kept = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    RecordLine& line = lines[i];
    if (line.text.empty()) continue;
    const std::string origin = origin_of(line.origin, label, i);
    std::vector<std::string> found;
    byte_problems(line.text, found);
    if (found.empty()) {
      const std::string_view field = call_field(line.text);
      const std::string rest = line.text.substr(field.size());
      std::string why;
      if (kind == BookKind::BOOK_US) {
        if (std::optional<std::string> key = us_key_field(field, &why)) {
          line.text = *key + rest;
        }
      } else {
        const std::string call = ascii_upper(field);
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

// Sorts a prepared book the way the program searches it, keeping the order
// of lines with equal keys, and lists those unless they are allowed.
void sort_book(BookKind kind, std::vector<RecordLine>& lines,
               bool allow_duplicates, std::vector<std::string>& problems) {
  struct Keyed {
    CallKey key;
    uint32_t line;
  };
  std::vector<Keyed> keyed(lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    keyed[i] = {call_key_of(kind, lines[i].text), static_cast<uint32_t>(i)};
  }
  auto before = [kind](const Keyed& a, const Keyed& b) {
    return compare_call(kind, a.key, b.key.bytes.data()) < 0;
  };
  std::stable_sort(keyed.begin(), keyed.end(), before);
  std::vector<RecordLine> sorted;
  sorted.reserve(lines.size());
  for (const Keyed& k : keyed) sorted.push_back(std::move(lines[k.line]));
  lines = std::move(sorted);
  if (allow_duplicates) return;
  for (size_t i = 1; i < keyed.size(); ++i) {
    if (!before(keyed[i - 1], keyed[i])) {
      problems.push_back(lines[i].origin + ": the key " +
                         in_quotes(keyed[i - 1].key.text()) +
                         " is already held by the record at " +
                         lines[i - 1].origin +
                         " (--allow-duplicates keeps both, the first given first)");
    }
  }
}

// The size of a book and where its last line starts.
struct BookSize {
  int64_t bytes = 0;
  int64_t last_line_start = 0;
};

BookSize book_size(const std::vector<RecordLine>& lines) {
  BookSize size;
  for (const RecordLine& line : lines) {
    size.last_line_start = size.bytes;
    size.bytes += static_cast<int64_t>(line.text.size()) + 1;
  }
  return size;
}

// Checks that a sorted book fits the program's positions and, for the US
// book, chooses the block size and entry count into `result`.
void plan_book(BookKind kind, const std::string& root,
               const std::vector<RecordLine>& lines, const BuildOptions& options,
               BuildResult& result) {
  const BookSize size = book_size(lines);
  if (size.bytes > kMaxBookBytes) {
    result.problems.push_back(
        book_host_path(root, book_file_name(kind)) + ": the book would hold " +
        with_commas(size.bytes) + " bytes; the program's positions reach only " +
        with_commas(kMaxBookBytes));
    return;
  }
  if (kind != BookKind::BOOK_US) return;
  int64_t block_size = options.block_size;
  if (block_size == 0) {
    block_size = choose_block_size(size.last_line_start);
  } else if (block_size < 1 || block_size > kMaxWrittenBlockSize) {
    result.problems.push_back("block size " + std::to_string(block_size) +
                              " is outside 1 to 99,999,999");
    return;
  }
  const int64_t entries = index_entries_needed(size.last_line_start, block_size);
  if (entries > kMaxEntryCount) {
    result.problems.push_back(
        "block size " + std::to_string(block_size) + " needs " +
        with_commas(entries) + " index entries; the index holds at most " +
        "32,767 (leave --block-size out to choose one that fits)");
    return;
  }
  result.block_size = block_size;
  result.entry_count = entries;
}

// Writes one sorted book, and for the US book its index, into `pending`.
bool write_book(BookKind kind, const std::string& root,
                const std::vector<RecordLine>& lines, PendingFiles& pending,
                Progress& progress, BuildResult& result) {
  std::string error;
  const std::string path = book_host_path(root, book_file_name(kind));
  PendingFile* book = pending.open(path, &error);
  if (!book) {
    result.problems.push_back(error);
    return false;
  }
  result.written.push_back(path);
  // Entry i is the key of the first line that begins after byte
  // i * block_size; entry 0 that of the first line.
  std::string entries;
  int64_t next_block = 1;
  int64_t position = 0;
  const int64_t total = book_size(lines).bytes;
  progress.start("writing " + path);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& text = lines[i].text;
    if (kind == BookKind::BOOK_US) {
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
  if (kind != BookKind::BOOK_US) return true;
  if (lines.empty()) entries.assign(kCallFieldLength, ' ');
  const std::string index_path = book_host_path(root, kIndexFileName);
  PendingFile* index = pending.open(index_path, &error);
  if (!index) {
    result.problems.push_back(error);
    return false;
  }
  result.written.push_back(index_path);
  PendingFiles::write(*index,
                      index_header_text(result.block_size, result.entry_count));
  PendingFiles::write(*index, entries);
  return true;
}

}  // namespace

BuildResult build_books(const std::string& root, BookLines& books,
                        const BuildOptions& options) {
  BuildResult result;
  for (BookKind kind : kBookKinds) {
    auto& lines = books[book_index(kind)];
    if (lines) prepare_book(kind, *lines, result.problems);
  }
  if (!result.ok()) return result;

  for (BookKind kind : kBookKinds) {
    auto& lines = books[book_index(kind)];
    if (!lines) continue;
    if (options.progress) {
      std::fprintf(stderr, "talven-book: sorting %s records of the %s book\n",
                   with_commas(static_cast<int64_t>(lines->size())).c_str(),
                   book_label(kind));
    }
    sort_book(kind, *lines, options.allow_duplicates, result.problems);
    plan_book(kind, root, *lines, options, result);
  }
  if (!result.ok()) return result;

  PendingFiles pending;
  Progress progress;
  progress.enabled = options.progress;
  for (BookKind kind : kBookKinds) {
    const auto& lines = books[book_index(kind)];
    if (lines && !write_book(kind, root, *lines, pending, progress, result)) {
      return result;
    }
  }
  if (!pending.commit(result.problems)) result.written.clear();
  return result;
}

}  // namespace talven::tools
