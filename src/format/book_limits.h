// What the search and the display can handle of a book, shared by the
// program and the book tools so that a tool never writes what the program
// cannot read.
#ifndef TALVEN_FORMAT_BOOK_LIMITS_H_
#define TALVEN_FORMAT_BOOK_LIMITS_H_

#include <cstdint>

namespace talven {

// Longest book line the bisection handles, its line feed included: with
// lines of at most 255 characters every probe falls strictly inside a
// window of 512 bytes or more.
constexpr int kMaxLineWithFeed = 255;

// Largest book that signed 32-bit positions address.
constexpr int64_t kMaxBookBytes = INT32_MAX;

// Cross-references followed in one lookup before the next one is refused.
constexpr int kMaxCrossReferences = 16;

// The display shows at most this much of a field: field 0 and field 12 are
// cut at kCallWidth, every other field at kFieldWidth.
constexpr int kCallWidth = 6;
constexpr int kFieldWidth = 80;

// Fields of a record that the display shows: 0 to 14.
constexpr int kShownFields = 15;

}  // namespace talven

#endif  // TALVEN_FORMAT_BOOK_LIMITS_H_
