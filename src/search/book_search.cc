#include "search/book_search.h"

#include <algorithm>
#include <string>

#include "display/record.h"
#include "messages/messages.h"
#include "platform/ascii.h"
#include "platform/book_file.h"
#include "platform/file.h"
#include "search/block_index.h"
#include "search/book_reader.h"
#include "startup/run.h"
#include "startup/settings.h"

namespace talven {

namespace {

// Cross-references followed so far in this run.
int g_cross_references_followed = 0;

// The book cannot be read as it should (a zero byte, a failed read, a
// position that cannot be brought to a line start, a size the positions
// cannot hold): message blocks 8 and 2, and the run ends.
[[noreturn]] void damaged_book() {
  show_block(8);
  show_block(2);
  end_run(kStatusFailure);
}

// The midpoint of a window; both ends are non-negative 32-bit positions,
// so the sum is taken in 64 bits and the result lies between them.
int32_t midpoint(int32_t start, int32_t end) {
  return static_cast<int32_t>((int64_t{start} + end) / 2);
}

bool strictly_inside(const SearchWindow& window, int32_t position) {
  return position > window.start && position < window.end;
}

// Acts on the line whose call equals the searched one: a line with exactly
// one comma before its line feed names another call, which is looked up in
// its place; any other line is a record.
void take_found_line(const char* line) {
  int commas = 0;
  const char* after_comma = nullptr;
  for (const char* p = line; *p != '\0' && *p != '\n'; ++p) {
    if (*p == ',' && ++commas == 1) after_comma = p + 1;
  }
  if (commas != 1) {
    print_record(line);
    return;
  }
  // At most six characters of the referenced call, up to the line feed.
  char referenced[kKeyHolderSize] = {};
  for (int i = 0; i < kCallFieldLength && after_comma[i] != '\0' &&
                  after_comma[i] != '\n';
       ++i) {
    referenced[i] = after_comma[i];
  }
  // A chain that comes back to an earlier call would nest without end.
  if (g_cross_references_followed >= kMaxCrossReferences) damaged_book();
  ++g_cross_references_followed;
  show_block(6);
  std::string next_call = referenced;
  lookup_call(next_call);
}

}  // namespace

void search_book(BookKind kind, const char* call) {
  const std::string path = g_settings.book_root + book_file_name(kind);
  BookFile book;
  if (!open_book(book, path)) end_run_cannot_open(path);
  // Positions are signed 32-bit: a longer book cannot be searched without
  // misreading it.
  const int64_t book_length = file_length(book.file);
  if (book_length < 0 || book_length > INT32_MAX) damaged_book();

  // One buffer for every read of this search; zeroed once, because the US
  // comparison reads six bytes even after a shorter line.
  char line[kLineBufferSize] = {};
  SearchWindow window;

  // The first window: the block the index names, from the first line that
  // begins after the block's first byte, or the whole book.
  window.start = kind == BOOK_US ? index_block_start(call) : 0;
  if (window.start != 0) {
    seek_book(book, window.start);
    const int32_t next = read_book_line(line, kBookChunk, book);
    if (next <= 0) damaged_book();
    window.start = next;
  }
  int64_t end = book_length;
  if (kind == BOOK_US) {
    end = std::min(int64_t{window.start} + g_index_header.block_size, end);
  }
  window.end = static_cast<int32_t>(end);
  window.length = window.end - window.start;

  bool narrowing = window.length >= kBookChunk;
  seek_book(book, narrowing ? midpoint(window.start, window.end) : window.end);
  window.probe = read_book_line(line, kBookChunk, book);
  if (window.probe == 0) damaged_book();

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
    if (next == 0) damaged_book();
    if (next < 0) {
      show_block(5);
      return;
    }
    if (compare_call(kind, call, line) <= 0) {
      window.end = window.probe;
    } else {
      window.start = window.probe;
    }
    window.length = window.end - window.start;
    if (window.length < kBookChunk) break;
    seek_book(book, midpoint(window.start, window.end));
    const int32_t probe = read_book_line(line, kBookChunk, book);
    if (probe == 0) damaged_book();
    if (!strictly_inside(window, probe)) break;
    window.probe = probe;
  }

  // Scan from start, past end if need be, to the first line that does not
  // sort before the call.
  seek_book(book, window.start);
  for (;;) {
    const int32_t next = read_book_line(line, kBookChunk, book);
    if (next == 0) damaged_book();
    // No further line: the call is not in the book.
    if (next < 0) {
      show_block(5);
      return;
    }
    const int c = compare_call(kind, call, line);
    if (c < 0) {
      show_block(5);
      return;
    }
    if (c == 0) {
      take_found_line(line);
      return;
    }
  }
}

void lookup_call(std::string& call) {
  for (char& c : call) {
    c = to_ascii_upper(c);
  }
  const BookKind kind = book_for_call(call.c_str());
  if (kind != BOOK_US) {
    search_book(kind, call.c_str());
    return;
  }
  char key[kKeyHolderSize] = {};
  // A call without the US form cannot be in the US book.
  if (normalize_us_call(key, call.c_str()) != 1) {
    show_block(5);
    return;
  }
  search_book(BOOK_US, key);
}

void reset_search_state() {
  g_cross_references_followed = 0;
  g_index_header = IndexHeader();
}

}  // namespace talven
