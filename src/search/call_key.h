// Call keys and the one order of calls against book lines.
//
// A call that begins with G, I or V is looked up in the UK, Italian or
// Canadian book as typed (in capitals); any other call is brought into the
// six-character US key form and looked up in the US callbook.  The US key
// is the prefix (two places, a one-letter prefix followed by a space), the
// call-area digit and the suffix (three places, filled with spaces):
// K3ABC is "K 3ABC", KA3AB is "KA3AB ", K3A is "K 3A   ".  The US book is
// sorted by suffix, then digit, then prefix; the other books by their call
// fields in byte order.  `compare_call` is that order, and the block index,
// the bisection and the scan all decide with it.
#ifndef TALVEN_SEARCH_CALL_KEY_H_
#define TALVEN_SEARCH_CALL_KEY_H_

#include <string>

namespace talven {

enum BookKind { BOOK_US = 0, BOOK_UK = 1, BOOK_ITALY = 2, BOOK_CANADA = 3 };

// Size of a US key holder: six key characters, a space after a one-letter
// suffix, and the terminator.
constexpr int kKeyHolderSize = 8;

// Number of leading bytes of a call and a record that are compared.
constexpr int kCallFieldLength = 6;

// The book file of a kind, as it is appended to the book root:
// "CALLBK\CALLBKC.DAT", "DXBOOKS\UK.CBK", "DXBOOKS\ITALY.CBK",
// "DXBOOKS\CANADA.CBK".
const char* book_file_name(BookKind kind);

// The block index of the US callbook, appended to the book root.
inline constexpr const char* kIndexFileName = "CALLBK\\CALLBKC.IDX";

// The book a call (already in capitals) is searched in: G gives BOOK_UK,
// I BOOK_ITALY, V BOOK_CANADA, anything else (the empty call included)
// BOOK_US.
BookKind book_for_call(const char* call);

// Writes the US key of `call` into `key` (kKeyHolderSize bytes).  Returns 1
// when the key is complete and terminated; 0 when the call does not have the
// US form (first character not a letter; second neither letter nor digit;
// no digit after a two-letter prefix; no letter after the digit; a second or
// third suffix character that is not a letter), with the key written only up
// to the failing step and not terminated.  Characters after the third suffix
// letter are never looked at, so K3ABCD and K3ABC/P both give "K 3ABC".
int normalize_us_call(char key[kKeyHolderSize], const char* call);

// Orders `call` against `record`, the start of a book line or an index
// entry.  For BOOK_US `call` is a US key and six bytes of `record` are read
// whatever its length; both are compared as suffix, digit, prefix.  For the
// other kinds `call` is the call in capitals and the record's call field is
// its first six bytes, ended early by a zero byte or a comma; the call is
// compared with it over at most six positions, and a text that ends first
// sorts first.  Bytes compare as unsigned values.  Returns a negative number
// when the call sorts before the record, 0 when they are equal, a positive
// number when it sorts after.
int compare_call(BookKind kind, const char* call, const char* record);

// Upper-cases `call` in place (a to z only), chooses its book and searches
// it, printing whatever the search finds.  A call that the US key form
// rejects gets message block 5 without any file being opened.
void lookup_call(std::string& call);

}  // namespace talven

#endif  // TALVEN_SEARCH_CALL_KEY_H_
