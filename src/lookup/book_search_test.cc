#include "lookup/book_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "format/book_limits.h"
#include "testing/books.h"
#include "testing/installation.h"

namespace talven {
namespace {

using enum BookKind;


using testing::index_for_book;
using testing::sorted_book;
using testing::us_key;

const char* const kUsBook = "CALLBK/CALLBKC.DAT";
const char* const kUsIndex = "CALLBK/CALLBKC.IDX";
const char* const kUkBook = "DXBOOKS/UK.CBK";

// How a found record shows in `Lookup::out`: "FOUND", its call field and
// a line feed.
std::string record_start(const std::string& field) {
  return "FOUND " + field + "\n";
}

bool starts_with(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// A lookup's result written out with the marker message file's texts,
// the way the run prints it, but a record as record_start shows it.
struct Lookup {
  std::string out;
  int status;  // kFailure when the run would end on a failure notice, else -1
  int64_t line_reads;
};

constexpr int kFailure = 1;

Lookup shown(const LookupResult& result) {
  Lookup got{"", -1, result.line_reads};
  for (int i = 0; i < result.cross_references_followed; ++i) got.out += "B6\n";
  if (const auto* found = std::get_if<Found>(&result.end)) {
    const size_t field_end = std::min(found->line.find_first_of(",\n"), size_t{6});
    got.out += record_start(found->line.substr(0, field_end));
  } else if (std::holds_alternative<NotFound>(result.end)) {
    got.out += "B5\n";
  } else if (const auto* lost = std::get_if<CannotOpen>(&result.end)) {
    got = {got.out + lost->path + " B4\nB2\n", kFailure, result.line_reads};
  } else if (std::holds_alternative<Damaged>(result.end)) {
    got = {got.out + "B8\nB2\n", kFailure, result.line_reads};
  } else if (const auto* index = std::get_if<IndexUnreadable>(&result.end)) {
    got = {got.out + "B8\n" + index->path + " \nB2\n", kFailure, result.line_reads};
  } else {
    ADD_FAILURE() << "a lookup ended in a cross-reference";
  }
  return got;
}

// The lookup shows `out` and then the record whose call field is `record`,
// or, when `record` is empty, exactly `out`; and ends with `status`.
void expect_shown(const Lookup& got, const std::string& out,
                  const std::string& record, int status) {
  if (!record.empty()) {
    EXPECT_TRUE(starts_with(got.out, out + record_start(record))) << got.out;
  } else {
    EXPECT_EQ(got.out, out);
  }
  EXPECT_EQ(got.status, status);
}

// A book root for lookups in this process.
class BookSearchTest : public ::testing::Test {
 protected:
  std::string root() const { return dir_.path + "/"; }
  void write(const std::string& relative, const std::string& bytes) const {
    testing::write_file(root() + relative, bytes);
  }

  Lookup find(const std::string& call) const {
    return shown(lookup_call(call, root()));
  }

  testing::TempDir dir_;
};

// Generated US records: the key of each call, in a line of about `width`
// characters on average.
struct GeneratedBook {
  std::vector<std::string> calls;     // in the book
  std::vector<std::string> held_out;  // of the same form, not in the book
  std::string text;
  int exact_block_starts = 0;  // lines that begin exactly at a block start
};

// Builds a US book of `count` records sorted in key order.  Where a line
// would run over the start of every third block, it is cut to end just
// before it, so that the next line begins exactly at the block start.
GeneratedBook us_book(int count, int32_t block_size) {
  static const char* const kPrefixes[] = {"K", "W", "N", "A", "KA", "KB",
                                          "WA", "WB", "AA", "NZ"};
  std::mt19937 random(7);
  std::set<std::string> keys;
  std::vector<std::pair<std::string, std::string>> records;  // key, call
  GeneratedBook book;
  while (static_cast<int>(records.size()) < count) {
    std::string call = kPrefixes[random() % 10];
    call += static_cast<char>('0' + random() % 10);
    const int suffix_length = 1 + static_cast<int>(random() % 3);
    // Suffixes begin with B to Y, so that suffix A sorts before every line
    // and ZZZ after every line.
    call += static_cast<char>('B' + random() % 24);
    for (int i = 1; i < suffix_length; ++i) {
      call += static_cast<char>('A' + random() % 26);
    }
    const std::string key = us_key(call);
    if (!keys.insert(key).second) continue;
    // One call in eight is kept out of the book, to be looked up in vain.
    if (random() % 8 == 0) {
      book.held_out.push_back(call);
    } else {
      records.emplace_back(key, call);
    }
  }
  std::vector<std::string> lines;
  for (const auto& [key, call] : records) {
    lines.push_back(key + "," + call + "\n");
    book.calls.push_back(call);
  }
  // Sort, then rebuild each line at its final place with its own width.
  const std::string sorted = sorted_book(BOOK_US, lines);
  size_t at = 0;
  int line_number = 0;
  while (at < sorted.size()) {
    const size_t line_end = sorted.find('\n', at);
    const std::string key = sorted.substr(at, 6);
    at = line_end + 1;
    std::string fill(10 + random() % 140, 'a' + line_number++ % 26);
    std::string line = key + ",NAME " + fill + ",X,Y\n";
    const size_t block = book.text.size() / block_size + 1;
    const size_t next_block = block * block_size;
    const size_t room = next_block - book.text.size();
    if (block % 3 == 0 && line.size() > room && room >= 16) {
      line = key + ",N" + std::string(room - 13, 'b') + ",X,Y\n";
      ++book.exact_block_starts;
    }
    book.text += line;
  }
  return book;
}

TEST_F(BookSearchTest, LargeUsBookFindsEveryRecordInsideItsBlock) {
  for (int32_t block_size : {1024, 4096, 1 << 20}) {
    SCOPED_TRACE(block_size);
    const GeneratedBook book = us_book(2500, block_size);
    ASSERT_GT(book.text.size(), 150000u);
    if (block_size < 100000) {
      ASSERT_GE(book.exact_block_starts, 5);
    }
    write(kUsBook, book.text);
    write(kUsIndex, index_for_book(book.text, block_size));
    for (const std::string& call : book.calls) {
      SCOPED_TRACE(call);
      const Lookup got = find(call);
      ASSERT_TRUE(starts_with(got.out, record_start(us_key(call)))) << got.out;
      ASSERT_EQ(got.status, -1);
    }
    for (const std::string& call : book.held_out) {
      SCOPED_TRACE(call);
      const Lookup got = find(call);
      ASSERT_EQ(got.out, "B5\n");
      ASSERT_EQ(got.status, -1);
    }
    // Before the first line and after the last.
    EXPECT_EQ(find("K0A").out, "B5\n");
    EXPECT_EQ(find("ZZ9ZZZ").out, "B5\n");
  }
}

// Generated records of one of the other books: calls of the form G, two
// letters or none, a digit and one to four letters, many of them the start
// of another call of the book.
TEST_F(BookSearchTest, LargeUkBookFindsEveryRecord) {
  std::mt19937 random(11);
  std::set<std::string> calls;
  std::vector<std::string> held_out;
  std::vector<std::string> lines;
  while (calls.size() < 2000) {
    std::string call = "G";
    if (random() % 2) call += static_cast<char>('A' + random() % 26);
    call += static_cast<char>('0' + random() % 10);
    const int suffix_length = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < suffix_length; ++i) {
      call += static_cast<char>('A' + random() % 3);
    }
    if (!calls.insert(call).second) continue;
    if (random() % 8 == 0 && call.size() < 6) {
      held_out.push_back(call);
      continue;
    }
    lines.push_back(call + ",NAME " + std::string(5 + random() % 90, 'u') +
                    ",X\n");
  }
  const std::string book = sorted_book(BOOK_UK, lines);
  ASSERT_GT(book.size(), 60000u);
  write(kUkBook, book);
  for (const std::string& line : lines) {
    const std::string call = line.substr(0, line.find(','));
    SCOPED_TRACE(call);
    const Lookup got = find(call);
    // The squeezed field is the call cut to six characters.
    const std::string field = call.substr(0, 6);
    ASSERT_TRUE(starts_with(got.out, record_start(field))) << got.out;
    ASSERT_EQ(got.status, -1);
  }
  for (const std::string& call : held_out) {
    SCOPED_TRACE(call);
    ASSERT_EQ(find(call).out, "B5\n");
  }
  EXPECT_EQ(find("G").out, "B5\n");
  EXPECT_EQ(find("GZZZ").out, "B5\n");
}

TEST_F(BookSearchTest, SmallBooksAndTheirLines) {
  const std::string small = "G3AAA,A,X\nG3ABC,B,X\nG3ABCD,C,X\nG4XYZ,D,X\n";
  struct Case {
    const char* name;
    std::string book;
    const char* call;
    std::string record;  // the found record's call field, or empty
    std::string out;     // the whole output when no record is found
    int status;
  } cases[] = {
      {"found", small, "g3abc", "G3ABC", "", -1},
      {"found the longer call", small, "G3ABCD", "G3ABCD", "", -1},
      {"only six places count", small, "G3ABCDEF", "G3ABCD", "", -1},
      {"first line", small, "G3AAA", "G3AAA", "", -1},
      {"last line", small, "G4XYZ", "G4XYZ", "", -1},
      {"before every line", small, "G2A", "", "B5\n", -1},
      {"between lines", small, "G3ABB", "", "B5\n", -1},
      {"after every line", small, "G9ZZZ", "", "B5\n", -1},
      {"empty book", "", "G3ABC", "", "B5\n", -1},
      {"last line without line feed", "G3AAA,A,X\nG3ABC,B,X", "G3ABC", "",
       "B5\n", -1},
      {"a line without a comma", "GW3ABC\n", "GW3ABC", "GW3ABC", "", -1},
      {"a line of many commas", "G3ABC,,,,,,,,,,,,,,,,,,\n", "G3ABC", "G3ABC",
       "", -1},
      {"carriage returns", "G3AAA,A,X\r\nG3ABC,B,X\r\n", "G3ABC", "G3ABC", "",
       -1},
      {"0x1A ends the book", std::string("G3AAA,A,X\n\x1AG3ABC,B,X\n"),
       "G3ABC", "", "B5\n", -1},
      {"zero byte in the scan", std::string("G3AAA,A,X\nG3A\0BC,B,X\n", 21),
       "G3ABC", "", "B8\nB2\n", kFailure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write(kUkBook, c.book);
    const Lookup got = find(c.call);
    expect_shown(got, c.out, c.record, c.status);
  }
}

TEST_F(BookSearchTest, CrossReferences) {
  write(kUsBook, sorted_book(BOOK_US, {us_key("W1AW") + ",CLUB,X\n",
                                       us_key("K3ABC") + ",A,X\n",
                                       us_key("KA3XYZ") + ",K3ABC\n"}));
  write(kUsIndex, testing::index_file("4096", "1", "6", us_key("K3ABC")));
  write(kUkBook,
        sorted_book(BOOK_UK,
                    {"G3ABC,A,X\n", "G3ABCD,B,X\n", "G4XYZ,W1AW\n",
                     "G4US,ka3xyz\n", "G4LONG,G3ABCDEF\n", "G4NONE,\n",
                     "G4SLASH,K3AB/P\n", "G4VE,VE3AA\n", "G4BACK,G3ABC\n"}));
  const std::string canada = root() + "DXBOOKS\\CANADA.CBK";
  struct Case {
    const char* call;
    std::string record;  // the call field of the record found after the
                         // notices, or empty
    std::string out;     // the notices
    int status;
  } cases[] = {
      {"G4BACK", "G3ABC", "B6\n", -1},
      {"G4XYZ", "W 1AW ", "B6\n", -1},       // into the US book
      {"G4US", "K 3ABC", "B6\nB6\n", -1},     // and on, upper-cased
      {"G4LONG", "G3ABCD", "B6\n", -1},      // six characters of it
      {"G4NONE", "", "B6\nB5\n", -1},         // the empty call
      {"G4SLASH", "", "B6\nB5\n", -1},        // not of the US form
      {"G4VE", "", "B6\n" + canada + " B4\nB2\n", kFailure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    const Lookup got = find(c.call);
    expect_shown(got, c.out, c.record, c.status);
  }
}

// A chain of `links` cross-references G4AA -> G4AB -> ... that ends in a
// record, and a cycle of two.
std::string chain_book(int links) {
  std::vector<std::string> lines;
  auto call = [](int i) {
    return std::string("G4A") + static_cast<char>('A' + i);
  };
  for (int i = 0; i < links; ++i) {
    lines.push_back(call(i) + "," + call(i + 1) + "\n");
  }
  lines.push_back(call(links) + ",END,X\n");
  lines.push_back("G5A,G5B\n");
  lines.push_back("G5B,G5A\n");
  return sorted_book(BOOK_UK, lines);
}

TEST_F(BookSearchTest, CrossReferenceChainsStopAfterSixteen) {
  std::string sixteen_notices;
  for (int i = 0; i < kMaxCrossReferences; ++i) sixteen_notices += "B6\n";

  write(kUkBook, chain_book(16));
  Lookup got = find("G4AA");
  EXPECT_TRUE(starts_with(got.out, sixteen_notices + record_start("G4AQ")))
      << got.out;
  EXPECT_EQ(got.status, -1);

  write(kUkBook, chain_book(17));
  got = find("G4AA");
  EXPECT_EQ(got.out, sixteen_notices + "B8\nB2\n");
  EXPECT_EQ(got.status, kFailure);

  got = find("G5A");
  EXPECT_EQ(got.out, sixteen_notices + "B8\nB2\n");
  EXPECT_EQ(got.status, kFailure);
}

TEST_F(BookSearchTest, LongLinesAreStillFound) {
  // Lines of 300 characters, and lines alternating 20 and 450: probes then
  // fall on or past the window's end, which ends the narrowing.
  for (int shape = 0; shape < 2; ++shape) {
    SCOPED_TRACE(shape);
    std::vector<std::string> lines;
    std::vector<std::string> calls;
    for (int i = 0; i < 400; ++i) {
      std::string call = "G";
      call += static_cast<char>('A' + i / 26 % 26);
      call += '3';
      call += static_cast<char>('A' + i % 26);
      if (i % 5 == 0) continue;  // held out
      calls.push_back(call);
      const size_t width = shape == 0 ? 300 : (i % 2 ? 450 : 20);
      std::string line = call + ",";
      line += std::string(width - line.size() - 3, 'z') + ",X\n";
      lines.push_back(line);
    }
    write(kUkBook, sorted_book(BOOK_UK, lines));
    for (const std::string& call : calls) {
      SCOPED_TRACE(call);
      ASSERT_TRUE(starts_with(find(call).out, record_start(call)));
    }
    EXPECT_EQ(find("GA3A").out, "B5\n");
    EXPECT_EQ(find("GP3Z").out, "B5\n");
    EXPECT_EQ(find("GZ3Z").out, "B5\n");
  }
}

TEST_F(BookSearchTest, PositionsWithoutALineStart) {
  const std::string unterminated = std::string(700, 'x');
  struct Case {
    const char* name;
    std::string us_book;  // with a hand-made index; or empty
    std::string uk_book;
    const char* call;
    std::string record;
    std::string out;
    int status;
  } cases[] = {
      // The index's block 1 begins inside a last line without line feed.
      {"block start gives no line", "K 1AA ,A,X\nK 1AB ," + unterminated, "",
       "K1AB", "", "B8\nB2\n", kFailure},
      {"block start meets a zero byte",
       "K 1AA ,A,X\nK 1AB ," + std::string(200, 'y') + std::string(1, '\0') +
           "\nK 1AC ,C,X\n",
       "", "K1AB", "", "B8\nB2\n", kFailure},
      // The first probe lies in a last line without line feed: the scan
      // from the start still finds what lies before it.
      {"first probe gives no line", "",
       "G3AA,A,X\nG3AB,B,X\nG3AC,C,X\nG3ZZ," + unterminated, "G3AB", "G3AB",
       "", -1},
      {"the scan runs into it", "",
       "G3AA,A,X\nG3AB,B,X\nG3AC,C,X\nG3ZZ," + unterminated, "G3ZZ", "",
       "B5\n", -1},
      {"first probe meets a zero byte", "",
       "G3AA,A,X\n" + std::string(600, 'y') + std::string(1, '\0') + "\n",
       "G3AA", "", "B8\nB2\n", kFailure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.us_book.empty()) {
      write(kUsBook, c.us_book);
      write(kUsIndex, testing::index_file("100", "2", "6", "K 1AA K 1AB "));
    }
    write(kUkBook, c.uk_book);
    const Lookup got = find(c.call);
    expect_shown(got, c.out, c.record, c.status);
  }
}

TEST_F(BookSearchTest, BooksThatCannotBeSearched) {
  write(kUkBook, "G3AAA,A,X\n");
  const std::string uk = root() + "DXBOOKS\\UK.CBK";
  const std::string italy = root() + "DXBOOKS\\ITALY.CBK";
  const std::string us = root() + "CALLBK\\CALLBKC.DAT";
  const std::string index = root() + "CALLBK\\CALLBKC.IDX";
  std::filesystem::create_directories(root() + "DXBOOKS/ITALY.CBK");

  Lookup got = find("I1ABC");  // a directory in the book's place
  EXPECT_EQ(got.out, italy + " B4\nB2\n");
  EXPECT_EQ(got.status, kFailure);

  got = find("K3ABC");  // the book is opened before the index
  EXPECT_EQ(got.out, us + " B4\nB2\n");
  EXPECT_EQ(got.status, kFailure);

  write(kUsBook, us_key("K3ABC") + ",A,X\n");
  got = find("K3ABC");
  EXPECT_EQ(got.out, index + " B4\nB2\n");
  EXPECT_EQ(got.status, kFailure);

  // Positions are 32-bit: a book of 2^31 bytes or more is refused as
  // damaged before any read (sparse files: a 2^32 + 10 byte length cut to
  // 32 bits would make a window of the first line).
  write(kUkBook, "G3AAA,A,X\nG3ABC,B,X\n");
  for (int64_t length : {int64_t{1} << 31, (int64_t{1} << 32) + 10}) {
    SCOPED_TRACE(length);
    std::filesystem::resize_file(root() + kUkBook, length);
    got = find("G3AAA");
    EXPECT_EQ(got.out, "B8\nB2\n");
    EXPECT_EQ(got.status, kFailure);
  }
}

TEST_F(BookSearchTest, RejectedUsCallsOpenNoFile) {
  // No book and no index exist: opening either would print its path.
  for (const char* call : {"K3AB/P", "KA3", "4X1AB", "", "K3", "K3A1"}) {
    SCOPED_TRACE(call);
    const Lookup got = find(call);
    EXPECT_EQ(got.out, "B5\n");
    EXPECT_EQ(got.status, -1);
  }
}

TEST_F(BookSearchTest, LookupReadsAHandfulOfChunks) {
  // A UK book of about 1.5 MB and a US book of 4,000 blocks of 512 bytes.
  std::vector<std::string> lines;
  for (int i = 0; i < 30000; ++i) {
    std::string call = "G";
    call += static_cast<char>('A' + i / 2600 % 26);
    call += static_cast<char>('0' + i % 10);
    call += static_cast<char>('A' + i / 260 % 10);
    call += static_cast<char>('A' + i / 10 % 26);
    lines.push_back(call + "," + std::string(30 + i % 40, 'n') + ",X\n");
  }
  write(kUkBook, sorted_book(BOOK_UK, lines));
  const GeneratedBook us = us_book(20000, 512);
  write(kUsBook, us.text);
  write(kUsIndex, index_for_book(us.text, 512));
  ASSERT_GT(us.text.size(), 1000000u);

  // The first probe is one read; a narrowing step reads twice (the line at
  // the probe, then the next midpoint) and at least halves a window of 512
  // bytes or more.  The scan then reads the lines that begin in a window
  // under 512 bytes, and one more: at most 512 / (shortest line) + 2.  A US
  // search also brings its block start to a line start, and its window is
  // one block of 512 bytes, so it needs one narrowing step.
  const int64_t uk_scan = 512 / 38 + 2;
  const int64_t us_scan = 512 / 16 + 2;
  struct Case {
    const char* call;
    int64_t most_reads;
  } cases[] = {
      {"GC5EF", 1 + 2 * 12 + uk_scan},  // 2^21 / 2^9: at most 12 steps
      {"GZ9ZZ", 1 + 2 * 12 + uk_scan},  // not in the book
      {us.calls[12345].c_str(), 1 + 1 + 2 * 1 + us_scan},
      {us.held_out[77].c_str(), 1 + 1 + 2 * 1 + us_scan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    const Lookup got = find(c.call);
    const int64_t reads = got.line_reads;
    EXPECT_LE(reads, c.most_reads) << got.out;
    EXPECT_GE(reads, 2);
    EXPECT_EQ(got.status, -1);
  }
}

}  // namespace
}  // namespace talven
