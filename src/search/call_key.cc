#include "search/call_key.h"

#include "platform/ascii.h"

namespace talven {

namespace {

// Compares two texts over at most six positions as unsigned bytes; the
// first difference decides, and a position where both hold a zero byte ends
// the comparison.
int compare_six(const unsigned char* a, const unsigned char* b) {
  for (int i = 0; i < kCallFieldLength; ++i) {
    if (a[i] != b[i]) return a[i] - b[i];
    if (a[i] == 0) return 0;
  }
  return 0;
}

}  // namespace

const char* book_file_name(BookKind kind) {
  switch (kind) {
    case BOOK_UK: return "DXBOOKS\\UK.CBK";
    case BOOK_ITALY: return "DXBOOKS\\ITALY.CBK";
    case BOOK_CANADA: return "DXBOOKS\\CANADA.CBK";
    case BOOK_US: break;
  }
  return "CALLBK\\CALLBKC.DAT";
}

BookKind book_for_call(const char* call) {
  switch (call[0]) {
    case 'G': return BOOK_UK;
    case 'I': return BOOK_ITALY;
    case 'V': return BOOK_CANADA;
    default: return BOOK_US;
  }
}

int normalize_us_call(char key[kKeyHolderSize], const char* call) {
  const char* p = call;
  if (!is_ascii_letter(*p)) return 0;
  key[0] = to_ascii_upper(*p++);
  if (is_ascii_letter(*p)) {
    key[1] = to_ascii_upper(*p++);
    if (!is_ascii_digit(*p)) return 0;
    key[2] = *p++;
  } else if (is_ascii_digit(*p)) {
    key[1] = ' ';
    key[2] = *p++;
  } else {
    return 0;
  }
  if (!is_ascii_letter(*p)) return 0;
  key[3] = to_ascii_upper(*p++);
  int next;  // the first position not yet written
  if (*p == '\0') {
    key[4] = ' ';
    key[5] = ' ';
    next = 6;
  } else {
    if (!is_ascii_letter(*p)) return 0;
    key[4] = to_ascii_upper(*p++);
    next = 5;
  }
  if (*p == '\0') {
    // A one-letter suffix gets a seventh character, a space; a two-letter
    // suffix its third place.
    key[next] = ' ';
    key[next + 1] = '\0';
  } else {
    if (!is_ascii_letter(*p)) return 0;
    key[5] = to_ascii_upper(*p);
    key[6] = '\0';
  }
  return 1;
}

int compare_call(BookKind kind, const char* call, const char* record) {
  unsigned char a[kCallFieldLength];
  unsigned char b[kCallFieldLength];
  if (kind == BOOK_US) {
    static constexpr int kOrder[kCallFieldLength] = {3, 4, 5, 2, 0, 1};
    for (int i = 0; i < kCallFieldLength; ++i) {
      a[i] = static_cast<unsigned char>(call[kOrder[i]]);
      b[i] = static_cast<unsigned char>(record[kOrder[i]]);
    }
    return compare_six(a, b);
  }
  int n = 0;
  for (; n < kCallFieldLength && record[n] != '\0' && record[n] != ','; ++n) {
    b[n] = static_cast<unsigned char>(record[n]);
  }
  for (int i = n; i < kCallFieldLength; ++i) b[i] = 0;
  // The call is read only up to its terminator.
  bool ended = false;
  for (int i = 0; i < kCallFieldLength; ++i) {
    if (!ended && call[i] == '\0') ended = true;
    a[i] = ended ? 0 : static_cast<unsigned char>(call[i]);
  }
  return compare_six(a, b);
}

}  // namespace talven
