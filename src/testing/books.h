// Test support: callbooks, block indexes and WP files built for tests.
//
// Books are sorted with the program's own `compare_call`.  The block index
// is laid out as the book tools lay it out: a 48-byte header with the block
// size, entry count and entry length as decimal text at bytes 16, 24 and
// 32, then one entry per block, entry i the key of the first line that
// begins after byte i * block_size and entry 0 the key of the first line;
// a test may write any text in the header's places.  The WP files are made
// of the format's own entries and records.
#ifndef TALVEN_TESTING_BOOKS_H_
#define TALVEN_TESTING_BOOKS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "format/call_key.h"

namespace talven::testing {

// The six-character US key of `call`, which must have the US form.
std::string us_key(const std::string& call);

// The lines sorted by compare_call for `kind` (each line's call field as
// the call) and joined; every line must end with its line feed.
std::string sorted_book(BookKind kind, std::vector<std::string> lines);

// The texts of an index header.  Each is written at its offset (16, 24,
// 32) over the bytes before it; a longer text runs on into the next number,
// which is written over it from its own offset unless it is empty, and
// nothing passes byte 48.  Every other header byte is `pad`.
struct HeaderText {
  std::string block_size = "4096";
  std::string entry_count = "1";
  std::string entry_length = "6";
  char pad = ' ';
};

// Index file bytes: the header, then `entries` as they are.
std::string index_file(const HeaderText& header, const std::string& entries);
// The same with the header's three texts given in their order.
std::string index_file(const std::string& block_size,
                       const std::string& entry_count,
                       const std::string& entry_length,
                       const std::string& entries);

// The block index of the US book `book` for `block_size`, with 6-byte
// entries: one per block in which a line begins after the block's first
// byte (block 0: the first line).  The header's block size and entry count
// are the ones made unless `header` gives texts for them; `reverse` writes
// the entries in reverse order.
std::string index_for_book(const std::string& book, int32_t block_size,
                           HeaderText header = {.block_size = "",
                                                .entry_count = ""},
                           bool reverse = false);

// One WP index entry: up to six key bytes (a shorter key is followed by
// zero bytes) and a record number.
struct WpEntry {
  std::string key;
  int32_t record;
};

// WP_SYS.NDX bytes for the entries, in the order given.
std::string wp_index(const std::vector<WpEntry>& entries);

// WP.SYS bytes: a record per text, its first 32 bytes `filler`, the text cut
// to 162 bytes and filled with zero bytes.
std::string wp_records(const std::vector<std::string>& texts,
                       char filler = '#');

}  // namespace talven::testing

#endif  // TALVEN_TESTING_BOOKS_H_
