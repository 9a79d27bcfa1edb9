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
// the bisection and the scan all decide with it; the book tools sort and
// check with it too.
#ifndef TALVEN_FORMAT_CALL_KEY_H_
#define TALVEN_FORMAT_CALL_KEY_H_

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace talven {

enum class BookKind { BOOK_US = 0, BOOK_UK = 1, BOOK_ITALY = 2, BOOK_CANADA = 3 };

// The number of books, and every kind in order, for tables indexed by kind.
inline constexpr int kBookKindCount = 4;
inline constexpr std::array<BookKind, kBookKindCount> kBookKinds = {
    BookKind::BOOK_US, BookKind::BOOK_UK, BookKind::BOOK_ITALY,
    BookKind::BOOK_CANADA};

// The place of a kind in tables indexed by kind.
constexpr size_t book_index(BookKind kind) { return static_cast<size_t>(kind); }

// Size of a US key holder: six key characters, a space after a one-letter
// suffix, and the terminator.
constexpr int kKeyHolderSize = 8;

// Number of leading bytes of a call and of a record that are compared.
constexpr int kCallFieldLength = 6;

// A call as the search compares it: exactly six bytes.  For the US book
// they are the US key; for the other books the call's first six characters
// (up to a zero byte), the rest filled with zero bytes.
struct CallKey {
  std::array<char, kCallFieldLength> bytes{};

  // The key's text: its bytes up to the first zero byte.
  std::string text() const;
  friend bool operator==(const CallKey&, const CallKey&) = default;
};

// The book file of a kind, as it is appended to the book root:
// "CALLBK\CALLBKC.DAT", "DXBOOKS\UK.CBK", "DXBOOKS\ITALY.CBK",
// "DXBOOKS\CANADA.CBK".
const char* book_file_name(BookKind kind);

// The block index of the US callbook, appended to the book root.
inline constexpr const char* kIndexFileName = "CALLBK\\CALLBKC.IDX";

// The book a call (already in capitals) is searched in: G gives BOOK_UK,
// I BOOK_ITALY, V BOOK_CANADA, anything else (the empty call included)
// BOOK_US.
BookKind book_for_call(std::string_view call);

// Where a call is looked up, and in which form.
struct SearchForm {
  BookKind kind;
  CallKey key;
};

// The book and key a lookup of `call` searches: the call in capitals (a to
// z only), its book by `book_for_call`, its key by `us_call_key` for the
// US book and `dx_call_key` for the others.  nullopt when the call goes to
// the US book without the US form, so it cannot be in any book.  The
// program's lookup and the tool's check of cross-references both take
// calls through this.
std::optional<SearchForm> search_form(std::string call);

// Writes the US key of `call` into `key` (kKeyHolderSize bytes).  Returns 1
// when the key is complete and terminated; 0 when the call does not have the
// US form (first character not a letter; second neither letter nor digit;
// no digit after a two-letter prefix; no letter after the digit; a second or
// third suffix character that is not a letter), with the key written only up
// to the failing step and not terminated.  Characters after the third suffix
// letter are never looked at, so K3ABCD and K3ABC/P both give "K 3ABC".
int normalize_us_call(char key[kKeyHolderSize], const char* call);

// The US key of `call` (a terminated text) as the search compares it, or
// nullopt when `normalize_us_call` rejects the call.
std::optional<CallKey> us_call_key(const char* call);

// The US key of a call that is written in full: nullopt unless the US key
// form takes every character of `call` (K3ABC yes; K3ABCD, K3ABC/P and a
// call holding a zero byte no).  Small letters are taken as capitals.
std::optional<CallKey> us_key_of_whole_call(std::string_view call);

// The number of characters of a call that the US key `key` stands for:
// the prefix, the digit and the suffix letters ("K 3A  " stands for 3).
size_t us_call_length(const CallKey& key);

// True when `field` is exactly six characters in US key form, capitals
// only: what field 0 of a US book line must be.
bool is_us_key_form(std::string_view field);

// A call of the UK, Italian or Canadian book as the search compares it: its
// first six characters up to a zero byte.
CallKey dx_call_key(std::string_view call);

// Orders `call` against `record`, the start of a book line or an index
// entry, of which six bytes must be readable.  For BOOK_US the key and six
// bytes of the record are compared as suffix, digit, prefix.  For the other
// kinds the record's call field is its first six bytes, ended early by a
// zero byte or a comma; a text that ends first sorts first.  Bytes compare
// as unsigned values.  Returns a negative number when the call sorts before
// the record, 0 when they are equal, a positive number when it sorts after.
int compare_call(BookKind kind, const CallKey& call, const char* record);

}  // namespace talven

#endif  // TALVEN_FORMAT_CALL_KEY_H_
