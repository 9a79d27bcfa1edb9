#include "lookup/book_search.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "format/book_limits.h"
#include "format/record.h"
#include "lookup/block_index.h"
#include "lookup/book_reader.h"
#include "platform/book_file.h"
#include "platform/file.h"

namespace talven {

namespace {

// The midpoint of a window; both ends are non-negative 32-bit positions,
// so the sum is taken in 64 bits and the result lies between them.
int32_t midpoint(int32_t start, int32_t end) {
  return static_cast<int32_t>((int64_t{start} + end) / 2);
}

bool strictly_inside(const SearchWindow& window, int32_t position) {
  return position > window.start && position < window.end;
}

// A line whose call equals the searched one: a cross-reference when it
// holds exactly one comma before its line feed, otherwise the record.
SearchEnd take_found_line(const char* line) {
  if (std::optional<std::string> target = cross_reference_target(line)) {
    return CrossReference{*target};
  }
  return Found{line};
}

// The search once the book is open and its first window known.
SearchEnd search_window(BookKind kind, const CallKey& call, BookFile& book,
                        SearchWindow window, int64_t block_size) {
  // One buffer for every read of this search; zeroed once, because the US
  // comparison reads six bytes even after a shorter line.
  char line[kLineBufferSize] = {};

  // The first window: from the first line that begins after the block's
  // first byte, or the whole book.
  if (window.start != 0) {
    book.seek(window.start);
    const int32_t next = read_book_line(line, kBookChunk, book);
    if (next <= 0) return Damaged{};
    window.start = next;
  }
  int64_t end = book.length();
  if (kind == BookKind::BOOK_US) {
    end = std::min(int64_t{window.start} + block_size, end);
  }
  window.end = static_cast<int32_t>(end);
  window.length = window.end - window.start;

  bool narrowing = window.length >= kBookChunk;
  book.seek(narrowing ? midpoint(window.start, window.end) : window.end);
  window.probe = read_book_line(line, kBookChunk, book);
  if (window.probe == 0) return Damaged{};

  // Narrowing.  Invariant: the line at start sorts before the call (or
  // start is the first window's start) and the line at end sorts at or
  // after it (or end is the first window's end); the book stands at probe,
  // a line start strictly between them.  With lines under 256 characters
  // every probe falls strictly inside, since the midpoint of a window of
  // 512 bytes or more is at least 256 bytes from either end, so the window
  // shrinks at every step.  A probe that falls outside (a longer line, or
  // -1 when no line feed follows the midpoint) would repeat the same step
  // for ever; the narrowing then ends and the scan covers the rest.
  if (narrowing && !strictly_inside(window, window.probe)) narrowing = false;
  while (narrowing) {
    const int32_t next = read_book_line(line, kBookChunk, book);
    if (next == 0) return Damaged{};
    if (next < 0) return NotFound{};
    if (compare_call(kind, call, line) <= 0) {
      window.end = window.probe;
    } else {
      window.start = window.probe;
    }
    window.length = window.end - window.start;
    if (window.length < kBookChunk) break;
    book.seek(midpoint(window.start, window.end));
    const int32_t probe = read_book_line(line, kBookChunk, book);
    if (probe == 0) return Damaged{};
    if (!strictly_inside(window, probe)) break;
    window.probe = probe;
  }

  // Scan from start, past end if need be, to the first line that does not
  // sort before the call.  The scan ends: every line read moves the book
  // forward, and the book's end gives -1.
  book.seek(window.start);
  for (;;) {
    const int32_t next = read_book_line(line, kBookChunk, book);
    if (next == 0) return Damaged{};
    // No further line: the call is not in the book.
    if (next < 0) return NotFound{};
    const int c = compare_call(kind, call, line);
    if (c < 0) return NotFound{};
    if (c == 0) return take_found_line(line);
  }
}

}  // namespace

SearchResult search_book(BookKind kind, const CallKey& call,
                         const std::string& book_root) {
  SearchResult result;
  const std::string path = book_root + book_file_name(kind);
  DirHandle dir;
  BookFile book;
  if (kind == BookKind::BOOK_US) {
    dir = open_directory_of(path);
    book = BookFile(open_read_only_in(dir, path));
  } else {
    book = BookFile(open_read_only(path));
  }
  if (!book.is_open()) {
    result.end = CannotOpen{path};
    return result;
  }
  // Positions are signed 32-bit: a longer book cannot be searched without
  // misreading it.
  const int64_t book_length = book.length();
  if (book_length < 0 || book_length > kMaxBookBytes) {
    result.end = Damaged{};
    return result;
  }

  SearchWindow window;
  int64_t block_size = 0;
  if (kind == BookKind::BOOK_US) {
    const std::string index_path = book_root + kIndexFileName;
    const FileHandle index = open_read_only_in(dir, index_path);
    if (!index.is_open()) {
      result.end = CannotOpen{index_path};
      return result;
    }
    const std::optional<BlockStart> start = index_block_start(index, call);
    if (!start) {
      result.end = IndexUnreadable{index_path};
      return result;
    }
    window.start = start->position;
    block_size = start->block_size;
  }
  result.end = search_window(kind, call, book, window, block_size);
  result.line_reads = book.text_reads();
  return result;
}

LookupResult lookup_call(std::string call, const std::string& book_root) {
  LookupResult result;
  // Each pass looks one call up; a cross-reference sends the next pass to
  // the call it names.  The passes end: each one either ends the lookup or
  // counts a cross-reference, and the seventeenth ends it as damaged.
  for (;;) {
    // A call without the US form cannot be in the US book.
    const std::optional<SearchForm> form = search_form(std::move(call));
    if (!form) {
      result.end = NotFound{};
      return result;
    }
    SearchResult searched = search_book(form->kind, form->key, book_root);
    result.line_reads += searched.line_reads;
    CrossReference* reference = std::get_if<CrossReference>(&searched.end);
    if (reference == nullptr) {
      result.end = std::move(searched.end);
      return result;
    }
    // A chain that comes back to an earlier call would go on without end.
    if (result.cross_references_followed >= kMaxCrossReferences) {
      result.end = Damaged{};
      return result;
    }
    ++result.cross_references_followed;
    call = reference->call;
  }
}

}  // namespace talven
