// Test support: callbooks and block indexes built from generated records.
//
// Books are sorted with the program's own `compare_call`, and the block
// index is laid out as the book tools lay it out: a 48-byte header with the
// block size, entry count and entry length as decimal text at bytes 16, 24
// and 32, then one entry per block, entry i the key of the first line that
// begins after byte i * block_size and entry 0 the key of the first line.
#ifndef TALVEN_TESTING_BOOKS_H_
#define TALVEN_TESTING_BOOKS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "search/call_key.h"

namespace talven::testing {

// The six-character US key of `call`, which must have the US form.
std::string us_key(const std::string& call);

// The lines sorted by compare_call for `kind` (each line's call field as
// the call) and joined; every line must end with its line feed.
std::string sorted_book(BookKind kind, std::vector<std::string> lines);

// Index file bytes: a 48-byte header of spaces with the three numbers
// written as the given texts at bytes 16, 24 and 32 (a longer text runs on
// into the next number, which is left out when it is empty; nothing passes
// byte 48), then `entries` as they are.
std::string index_file(const std::string& block_size,
                       const std::string& entry_count,
                       const std::string& entry_length,
                       const std::string& entries);

// The block index of the US book `book` for `block_size`, with 6-byte
// entries: one per block in which a line begins after the block's first
// byte (block 0: the first line).
std::string index_for_book(const std::string& book, int32_t block_size);

}  // namespace talven::testing

#endif  // TALVEN_TESTING_BOOKS_H_
