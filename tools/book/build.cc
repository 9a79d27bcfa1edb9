#include "book/build.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "base/ascii.h"
#include "base/text.h"
#include "book/book_format.h"
#include "book/floors.h"
#include "commit/pending_files.h"
#include "format/block_index.h"
#include "format/book_limits.h"
#include "io/progress.h"
#include "records/line_sorter.h"
#include "records/record_file.h"
#include "system/owner.h"
#include "system/paths.h"

namespace talven::tools {

namespace {


// The call key of a sort key (book_sort_key).
CallKey call_key_of_sort_key(BookKind kind, const SortKey& key) {
  CallKey call;
  for (int i = 0; i < kCallFieldLength; ++i) {
    call.bytes[static_cast<size_t>(kind == BookKind::BOOK_US ? kUsSortPlaces[i] : i)] =
        key[static_cast<size_t>(i)];
  }
  return call;
}

// One book as its lines come in: each brought into the form the program
// searches, or refused, and sorted (records/line_sorter.h), so that the
// memory a build takes does not grow with the book.  The reading stops
// once the book passes what its format holds.
class BookIntake {
 public:
  BookIntake(System& system, BookKind kind, const std::string& root, Outcome& outcome)
      : kind_(kind), outcome_(outcome),
        refusals_(outcome, std::string(book_label(kind)) + " book") {
    sorter_.spill_in(system, root);
    names_.emplace_back();
  }

  BookKind kind() const { return kind_; }
  LineSorter& sorter() { return sorter_; }
  const LineSorter& sorter() const { return sorter_; }

  // Numbers the file `name` lines come from, for `take` (0 is none).
  uint16_t file(const std::string& name) {
    names_.push_back(name);
    return static_cast<uint16_t>(names_.size() - 1);
  }

  // Takes the line `text` of `file`, line `line` (of no file: its place in
  // the book's lines, counted from 1).  An empty line is skipped.  Returns
  // false once the lines pass what a book can hold, which is refused: the
  // reading ends there.
  bool take(std::string_view text, uint16_t file, uint32_t line) {
    if (text.empty()) return true;
    // The search form never makes a line shorter: what the lines hold as
    // given is the least the book would.
    bytes_ += static_cast<int64_t>(text.size()) + 1;
    if (bytes_ > kMaxBookBytes) {
      outcome_.refuse(Refusal::Kind::kSize,
                      (file == 0 ? std::string(book_label(kind_)) + " book" : names_[file]) +
                          ": the records pass " + with_commas(kMaxBookBytes) +
                          " bytes, more than a book holds (the program's positions reach "
                          "only that far), so the reading stopped there");
      return false;
    }
    std::vector<std::string> found;
    byte_problems(text, found);
    std::string changed;
    if (found.empty()) {
      const std::string_view field = call_field(text);
      const std::string_view rest = text.substr(field.size());
      std::string why;
      std::string form;
      if (kind_ == BookKind::BOOK_US) {
        if (std::optional<std::string> key = us_key_field(field, &why)) form = *key;
      } else {
        form = ascii_upper(field);
        why = dx_call_problem(kind_, form);
      }
      if (!why.empty()) {
        found.push_back(why);
      } else if (form != field) {
        changed = form + std::string(rest);
        // The key form can make a line longer (K3A becomes "K 3A  ").
        byte_problems(changed, found);
      }
    }
    if (!found.empty()) {
      for (const std::string& message : found) {
        refusals_.refuse(Refusal::Kind::kRecord, origin(file, line) + ": " + message);
      }
      return true;
    }
    const std::string_view line_text = changed.empty() ? text : std::string_view(changed);
    sorter_.add(book_sort_key(kind_, line_text), line_text, file, line);
    return true;
  }

  LineRefusals& refusals() { return refusals_; }

  // Ends the reading: the lines held are sorted, and the refusals not
  // listed are counted in one more.
  void finish() {
    sorter_.finish();
    refusals_.count_unlisted();
  }

  // Where line `line` of `file` came from: "FILE:N", "FILE", or "US book
  // record N" for a line of no file.
  std::string origin(uint16_t file, uint32_t line) const {
    if (file == 0) return std::string(book_label(kind_)) + " book record " + std::to_string(line);
    if (line == 0) return names_[file];
    return names_[file] + ":" + std::to_string(line);
  }

 private:
  BookKind kind_;
  Outcome& outcome_;
  LineSorter sorter_;
  LineRefusals refusals_;
  std::vector<std::string> names_;
  int64_t bytes_ = 0;
};

// Takes the lines of `lines` into `intake`; false when the reading stopped.
bool take_lines(const RecordLines& lines, BookIntake& intake) {
  std::vector<uint16_t> files;  // the intake's number of each file of `lines`
  bool going = true;
  lines.for_each_record([&](size_t i, std::string_view text, uint16_t file, uint32_t line) {
    if (!going) return;
    if (file != 0 && file >= files.size()) files.resize(file + 1, 0);
    if (file != 0 && files[file] == 0) files[file] = intake.file(lines.file_name(file));
    going = file == 0 ? intake.take(text, 0, static_cast<uint32_t>(i + 1))
                      : intake.take(text, files[file], line);
  });
  return going;
}

// The size of a sorted book, where its last line starts and how many
// records it holds; the duplicates are refused on the way.
struct BookSize {
  int64_t bytes = 0;
  int64_t last_line_start = 0;
  int64_t records = 0;
};

BookSize measure_book(BookIntake& intake, bool allow_duplicates) {
  BookSize size;
  SortKey previous{};
  uint16_t previous_file = 0;
  uint32_t previous_line = 0;
  intake.sorter().merge([&](const SortedLine& line) {
    if (size.records > 0 && !allow_duplicates && compare_keys(previous, line.key) == 0) {
      const CallKey key = call_key_of_sort_key(intake.kind(), line.key);
      intake.refusals().refuse(Refusal::Kind::kDuplicate,
                    intake.origin(line.file, line.line) + ": the key " + in_quotes(key.text()) +
                        " is already held by the record at " +
                        intake.origin(previous_file, previous_line),
                    Override::kAllowDuplicates);
    }
    previous = line.key;
    previous_file = line.file;
    previous_line = line.line;
    size.last_line_start = size.bytes;
    size.bytes += static_cast<int64_t>(line.text.size()) + 1;
    ++size.records;
  });
  intake.refusals().count_unlisted();
  return size;
}

// Checks that a sorted book of `size` fits the program's positions and the
// floors and, for the US book, chooses the block size and entry count
// into `result`.
void plan_book(System& system, BookKind kind, const std::string& root, const BookSize& size,
               const BuildOptions& options, Outcome& result) {
  const std::string path = book_host_path(root, book_file_name(kind));
  std::string error;
  const std::optional<int64_t> old_records =
      records_in_book(system, path, options.owner.value_or(installation_owner(system, root)),
                      &error);
  if (!old_records) {
    // Its size unknown, the book would lose the floor that keeps it from
    // being replaced by a much smaller one.
    result.fail(error + "; the book it replaces cannot be read to count its records, so "
                "nothing was written");
    return;
  }
  if (std::optional<Refusal> shrunk =
          shrink_refusal(path, *old_records, size.records, options.allow_shrink)) {
    result.refusals.push_back(std::move(*shrunk));
  }
  if (size.bytes > kMaxBookBytes) {
    result.refuse(Refusal::Kind::kSize,
                  path + ": the book would hold " + with_commas(size.bytes) +
                      " bytes; the program's positions reach only " +
                      with_commas(kMaxBookBytes));
    return;
  }
  if (kind != BookKind::BOOK_US) return;
  int64_t block_size = options.block_size;
  if (block_size == 0) {
    block_size = choose_block_size(size.last_line_start);
  } else if (block_size < 1 || block_size > kMaxWrittenBlockSize) {
    result.refuse(Refusal::Kind::kSize,
                  "block size " + std::to_string(block_size) + " is outside 1 to 99,999,999");
    return;
  }
  const int64_t entries = index_entries_needed(size.last_line_start, block_size);
  if (entries > kMaxEntryCount) {
    result.refuse(Refusal::Kind::kSize,
                  "block size " + std::to_string(block_size) + " needs " +
                      with_commas(entries) + " index entries; the index holds at most " +
                      "32,767 (leave --block-size out to choose one that fits)");
    return;
  }
  result.block_size = block_size;
  result.entry_count = entries;
}

// Writes one sorted book, and for the US book its index, into `pending`.
bool write_book(BookKind kind, const std::string& root, const LineSorter& lines,
                int64_t total, PendingFiles& pending, Progress& progress,
                Outcome& result) {
  std::string error;
  const std::string path = book_host_path(root, book_file_name(kind));
  // The US book and its index switch together, as the directory CALLBK;
  // each other book switches alone.
  PendingFile* book = kind == BookKind::BOOK_US
                          ? pending.open_in_set(parent_path(path), file_name(path), &error)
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
  int64_t i = 0;
  progress.start("writing " + path);
  lines.merge([&](const SortedLine& line) {
    const std::string_view text = line.text;
    if (kind == BookKind::BOOK_US) {
      if (i == 0) entries.append(text.substr(0, kCallFieldLength));
      while (next_block < result.entry_count &&
             next_block * result.block_size < position) {
        entries.append(text.substr(0, kCallFieldLength));
        ++next_block;
      }
    }
    PendingFiles::write(*book, text);
    PendingFiles::write(*book, "\n");
    position += static_cast<int64_t>(text.size()) + 1;
    if ((i++ & 0xffff) == 0) progress.update(position, total);
  });
  progress.finish();
  if (kind != BookKind::BOOK_US) return true;
  if (lines.size() == 0) entries.assign(kCallFieldLength, ' ');
  const std::string index_path = book_host_path(root, kIndexFileName);
  PendingFile* index = pending.open_in_set(parent_path(path), file_name(index_path), &error);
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

namespace {

// The books whose lines were taken into `intakes` (which refuse into
// `result`), sorted, checked and written as build_books does.
void build_taken(System& system, const std::string& root,
                 std::vector<std::unique_ptr<BookIntake>>& intakes, Outcome& result,
                 const BuildOptions& options) {
  if (!result.ok()) return;
  std::array<int64_t, kBookKindCount> bytes{};
  for (auto& intake : intakes) {
    const BookKind kind = intake->kind();
    if (options.progress) {
      std::fprintf(stderr, "talven-book: sorting %s records of the %s book\n",
                   with_commas(intake->sorter().size()).c_str(), book_label(kind));
    }
    const BookSize size = measure_book(*intake, options.allow_duplicates);
    plan_book(system, kind, root, size, options, result);
    bytes[book_index(kind)] = size.bytes;
  }
  if (!result.ok()) return;

  PendingFiles pending(system, options.faults,
                       options.owner.value_or(installation_owner(system, root)));
  pending.plan_in(root);
  Progress progress;
  progress.enabled = options.progress;
  for (auto& intake : intakes) {
    const BookKind kind = intake->kind();
    if (!write_book(kind, root, intake->sorter(), bytes[book_index(kind)], pending, progress,
                    result)) {
      result.written.clear();
      result.fail("nothing was switched in: the installation is as it was");
      return;
    }
  }
  if (!pending.commit(result.failures)) {
    result.written.clear();
    result.left_changes = pending.left_changes();
  } else {
    result.notes = pending.notes();
  }
}

}  // namespace

Outcome build_books(System& system, const std::string& root, BookLines& books,
                    const BuildOptions& options) {
  Outcome result;
  std::vector<std::unique_ptr<BookIntake>> intakes;
  for (BookKind kind : kBookKinds) {
    auto& lines = books[book_index(kind)];
    if (!lines) continue;
    intakes.push_back(std::make_unique<BookIntake>(system, kind, root, result));
    take_lines(*lines, *intakes.back());
    lines.reset();  // its memory and its spill are not needed any more
    intakes.back()->finish();
  }
  build_taken(system, root, intakes, result, options);
  return result;
}

Outcome build_imported(System& system, Outcome read, BookKind kind, RecordLines&& lines,
                       const std::string& root, const BuildOptions& options) {
  if (!read.ok()) return read;
  BookLines books;
  books[book_index(kind)] = std::move(lines);
  read.add_write(build_books(system, root, books, options));
  return read;
}

std::optional<Refusal> root_refusal(System& system, const std::string& root) {
  FileStatus status;
  system.status(root, Follow::kYes, &status);
  if (status.is_directory()) return std::nullopt;
  if (status.exists()) {
    return Refusal{Refusal::Kind::kRoot,
                   root + ": ROOT is not a directory; ROOT, the installation, comes last, after "
                          "the sources; nothing was written"};
  }
  return Refusal{Refusal::Kind::kRoot,
                 root + ": the installation does not exist, and nothing was made there; "
                        "talven-book init " + root + " --call CALL makes an installation, or "
                        "mkdir " + root + " a directory for books alone"};
}

Outcome build_from_record_files(System& system, const BuildRequest& request) {
  if (std::optional<Refusal> refusal = root_refusal(system, request.root)) {
    Outcome refused;
    refused.refusals.push_back(*refusal);
    return refused;
  }
  Outcome result;
  std::vector<std::unique_ptr<BookIntake>> intakes;
  for (BookKind kind : kBookKinds) {
    const std::string& path = request.record_files[book_index(kind)];
    if (path.empty()) continue;
    intakes.push_back(std::make_unique<BookIntake>(system, kind, request.root, result));
    BookIntake& intake = *intakes.back();
    const uint16_t file = intake.file(path);
    std::string error;
    // Read straight into the intake: the lines are never all held.
    if (!stream_record_file(
            system, path, [&](std::string_view line, uint32_t number) { return intake.take(line, file, number); },
            &error)) {
      Outcome refused;
      refused.refuse(Refusal::Kind::kSource, error);
      return refused;
    }
    intake.finish();
    if (!result.ok() && result.refusals.back().kind == Refusal::Kind::kSize) return result;
  }
  build_taken(system, request.root, intakes, result, request.options);
  return result;
}

}  // namespace talven::tools
