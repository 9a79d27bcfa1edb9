#include "book/build.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "base/ascii.h"
#include "base/text.h"
#include "book/book_format.h"
#include "book/floors.h"
#include "commit/pending_files.h"
#include "format/block_index.h"
#include "format/book_limits.h"
#include "io/progress.h"
#include "records/record_file.h"

namespace talven::tools {

namespace {

namespace fs = std::filesystem;

std::string origin_of(const std::string& origin, const std::string& what,
                      size_t i) {
  if (!origin.empty()) return origin;
  return what + " record " + std::to_string(i + 1);
}

// Brings field 0 of every line into the book's search form and collects
// what the program could not search.  Empty lines are dropped.
void prepare_book(BookKind kind, RecordLines& lines, Outcome& outcome) {
  const std::string label = std::string(book_label(kind)) + " book";
  std::vector<bool> empty(lines.size(), false);
  lines.for_each([&](size_t i, std::string_view text) {
    if (text.empty()) {
      empty[i] = true;
      return;
    }
    std::vector<std::string> found;
    byte_problems(text, found);
    if (found.empty()) {
      const std::string_view field = call_field(text);
      const std::string_view rest = text.substr(field.size());
      std::string why;
      std::string form;
      if (kind == BookKind::BOOK_US) {
        if (std::optional<std::string> key = us_key_field(field, &why)) form = *key;
      } else {
        form = ascii_upper(field);
        why = dx_call_problem(kind, form);
      }
      if (!why.empty()) {
        found.push_back(why);
      } else if (form != field) {
        std::string line = form + std::string(rest);
        // The key form can make a line longer (K3A becomes "K 3A  ").
        byte_problems(line, found);
        // `text` (and `field`, `rest`) are not valid past this.
        lines.set_text(i, line);
      }
    }
    if (!found.empty()) {
      std::string origin = lines.origin(i);
      if (origin.empty()) origin = origin_of("", label, i);
      for (const std::string& message : found) {
        outcome.refuse(Refusal::Kind::kRecord, origin + ": " + message);
      }
    }
  });
  lines.keep_if([&](size_t i) { return !empty[i]; });
}

// The origin of line i for messages: where it came from, or its place.
std::string origin_or_place(const RecordLines& lines, size_t i, BookKind kind) {
  std::string origin = lines.origin(i);
  return origin.empty() ? origin_of("", std::string(book_label(kind)) + " book", i)
                        : origin;
}

// Sorts a prepared book the way the program searches it, keeping the order
// of lines with equal keys, and lists those unless they are allowed.
void sort_book(BookKind kind, RecordLines& lines, bool allow_duplicates, Outcome& outcome) {
  struct Keyed {
    CallKey key;
    uint32_t line;
  };
  std::vector<Keyed> keyed(lines.size());
  lines.for_each([&](size_t i, std::string_view text) {
    keyed[i] = {call_key_of(kind, text), static_cast<uint32_t>(i)};
  });
  auto before = [kind](const Keyed& a, const Keyed& b) {
    return compare_call(kind, a.key, b.key.bytes.data()) < 0;
  };
  std::stable_sort(keyed.begin(), keyed.end(), before);
  if (!allow_duplicates) {
    for (size_t i = 1; i < keyed.size(); ++i) {
      if (!before(keyed[i - 1], keyed[i])) {
        outcome.refuse(Refusal::Kind::kDuplicate,
                       origin_or_place(lines, keyed[i].line, kind) + ": the key " +
                           in_quotes(keyed[i - 1].key.text()) +
                           " is already held by the record at " +
                           origin_or_place(lines, keyed[i - 1].line, kind),
                       Override::kAllowDuplicates);
      }
    }
  }
  std::vector<uint32_t> order(keyed.size());
  for (size_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].line;
  lines.reorder(order);
}

// The size of a book and where its last line starts.
struct BookSize {
  int64_t bytes = 0;
  int64_t last_line_start = 0;
};

BookSize book_size(const RecordLines& lines) {
  BookSize size;
  for (size_t i = 0; i < lines.size(); ++i) {
    size.last_line_start = size.bytes;
    size.bytes += static_cast<int64_t>(lines.length(i)) + 1;
  }
  return size;
}

// Checks that a sorted book fits the program's positions and the floors
// and, for the US book, chooses the block size and entry count into
// `result`.  Returns the book's size.
BookSize plan_book(BookKind kind, const std::string& root, const RecordLines& lines,
                   const BuildOptions& options, Outcome& result) {
  const BookSize size = book_size(lines);
  const std::string path = book_host_path(root, book_file_name(kind));
  std::string error;
  const std::optional<int64_t> old_records = records_in_book(path, &error);
  if (!old_records) {
    // Its size unknown, the book would lose the floor that keeps it from
    // being replaced by a much smaller one.
    result.fail(error + "; the book it replaces cannot be read to count its records, so "
                "nothing was written");
    return size;
  }
  if (std::optional<Refusal> shrunk = shrink_refusal(
          path, *old_records, static_cast<int64_t>(lines.size()), options.allow_shrink)) {
    result.refusals.push_back(std::move(*shrunk));
  }
  if (size.bytes > kMaxBookBytes) {
    result.refuse(Refusal::Kind::kSize,
                  path + ": the book would hold " + with_commas(size.bytes) +
                      " bytes; the program's positions reach only " +
                      with_commas(kMaxBookBytes));
    return size;
  }
  if (kind != BookKind::BOOK_US) return size;
  int64_t block_size = options.block_size;
  if (block_size == 0) {
    block_size = choose_block_size(size.last_line_start);
  } else if (block_size < 1 || block_size > kMaxWrittenBlockSize) {
    result.refuse(Refusal::Kind::kSize,
                  "block size " + std::to_string(block_size) + " is outside 1 to 99,999,999");
    return size;
  }
  const int64_t entries = index_entries_needed(size.last_line_start, block_size);
  if (entries > kMaxEntryCount) {
    result.refuse(Refusal::Kind::kSize,
                  "block size " + std::to_string(block_size) + " needs " +
                      with_commas(entries) + " index entries; the index holds at most " +
                      "32,767 (leave --block-size out to choose one that fits)");
    return size;
  }
  result.block_size = block_size;
  result.entry_count = entries;
  return size;
}

// Writes one sorted book, and for the US book its index, into `pending`.
bool write_book(BookKind kind, const std::string& root, const RecordLines& lines,
                int64_t total, PendingFiles& pending, Progress& progress,
                Outcome& result) {
  std::string error;
  const std::string path = book_host_path(root, book_file_name(kind));
  // The US book and its index switch together, as the directory CALLBK;
  // each other book switches alone.
  const fs::path place(path);
  PendingFile* book = kind == BookKind::BOOK_US
                          ? pending.open_in_set(place.parent_path().string(),
                                                place.filename().string(), &error)
                          : pending.open(path, &error, Links::kFollowOwners);
  if (!book) {
    result.fail(error);
    return false;
  }
  result.written.push_back(path);
  // Entry i is the key of the first line that begins after byte
  // i * block_size; entry 0 that of the first line.
  std::string entries;
  int64_t next_block = 1;
  int64_t position = 0;
  progress.start("writing " + path);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string text = lines.text(i);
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
  PendingFile* index = pending.open_in_set(
      place.parent_path().string(), fs::path(index_path).filename().string(), &error);
  if (!index) {
    result.fail(error);
    return false;
  }
  result.written.push_back(index_path);
  PendingFiles::write(*index,
                      index_header_text(result.block_size, result.entry_count));
  PendingFiles::write(*index, entries);
  return true;
}

}  // namespace

Outcome build_books(const std::string& root, BookLines& books, const BuildOptions& options) {
  Outcome result;
  for (BookKind kind : kBookKinds) {
    auto& lines = books[book_index(kind)];
    if (lines) prepare_book(kind, *lines, result);
  }
  if (!result.ok()) return result;

  std::array<int64_t, kBookKindCount> bytes{};
  for (BookKind kind : kBookKinds) {
    auto& lines = books[book_index(kind)];
    if (!lines) continue;
    if (options.progress) {
      std::fprintf(stderr, "talven-book: sorting %s records of the %s book\n",
                   with_commas(static_cast<int64_t>(lines->size())).c_str(),
                   book_label(kind));
    }
    sort_book(kind, *lines, options.allow_duplicates, result);
    bytes[book_index(kind)] = plan_book(kind, root, *lines, options, result).bytes;
  }
  if (!result.ok()) return result;

  PendingFiles pending(options.faults, installation_owner(root));
  pending.plan_in(root);
  Progress progress;
  progress.enabled = options.progress;
  for (BookKind kind : kBookKinds) {
    const auto& lines = books[book_index(kind)];
    if (lines && !write_book(kind, root, *lines, bytes[book_index(kind)], pending,
                             progress, result)) {
      result.written.clear();
      result.fail("nothing was switched in: the installation is as it was");
      return result;
    }
  }
  if (!pending.commit(result.failures)) {
    result.written.clear();
    result.left_changes = pending.left_changes();
  } else {
    result.notes = pending.notes();
  }
  return result;
}

Outcome build_imported(Outcome read, BookKind kind, RecordLines&& lines,
                       const std::string& root, const BuildOptions& options) {
  if (!read.ok()) return read;
  BookLines books;
  books[book_index(kind)] = std::move(lines);
  read.add_write(build_books(root, books, options));
  return read;
}

Outcome build_from_record_files(const BuildRequest& request) {
  BookLines books;
  for (size_t k = 0; k < request.record_files.size(); ++k) {
    const std::string& file = request.record_files[k];
    if (file.empty()) continue;
    books[k].emplace();
    std::string error;
    if (!read_record_file(file, *books[k], &error)) {
      Outcome refused;
      refused.refuse(Refusal::Kind::kSource, error);
      return refused;
    }
  }
  return build_books(request.root, books, request.options);
}

}  // namespace talven::tools
