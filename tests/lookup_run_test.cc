// Whole runs of the program that look calls up in small books: what the
// run prints for each way a lookup ends.
#include <gtest/gtest.h>

#include <string>

#include "app/run.h"
#include "format/book_limits.h"
#include "format/call_key.h"
#include "testing/books.h"
#include "testing/installation.h"

namespace talven {
namespace {

using enum BookKind;
using testing::sorted_book;
using testing::us_key;

const char* const kUsBook = "CALLBK/CALLBKC.DAT";
const char* const kUsIndex = "CALLBK/CALLBKC.IDX";
const char* const kUkBook = "DXBOOKS/UK.CBK";

bool starts_with(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// Whole runs of the program: the fifth argument is looked up, the notices
// come after the heading, and the exit status tells a found record or
// not-found notice (0) from a failure notice (1).
TEST(BookSearchRun, NoticesAndExitStatuses) {
  testing::Installation install;
  install.write("wp/WP_SYS.NDX", "");
  install.write("wp/WP.SYS", "");
  install.write(kUsBook, sorted_book(BOOK_US, {us_key("K3ABC") + ",A,X\n",
                                               us_key("KA3XYZ") + ",K3ABC\n",
                                               us_key("W1AW") + ",B,X\n"}));
  install.write(kUsIndex, testing::index_file({}, us_key("K3ABC")));
  install.write(kUkBook, sorted_book(BOOK_UK, {"G3ABC,A,X\n", "G5A,G5B\n",
                                               "G5B,G5A\n", "G6A,VE3AA\n"}));
  install.write("DXBOOKS/ITALY.CBK",
                std::string("I1ABC,A,X\nI1ABD\0,B,X\n", 21));
  std::string sixteen;
  for (int i = 0; i < kMaxCrossReferences; ++i) sixteen += "B6\n";
  struct Case {
    const char* call;
    std::string out;  // the whole output, or its start for a record
    bool record;
    int status;
  } cases[] = {
      {"k3abc", "HEAD N0CALL\n\nK3ABC    \n", true, kStatusOk},
      {"ka3xyz", "HEAD N0CALL\nB6\n\nK3ABC    \n", true, kStatusOk},
      {"G3ABC", "HEAD N0CALL\n\nG3ABC   \n", true, kStatusOk},
      {"i1abc", "HEAD N0CALL\n\nI1ABC   \n", true, kStatusOk},
      {"W1AX", "HEAD N0CALL\nB5\n", false, kStatusOk},
      {"G9ZZZ", "HEAD N0CALL\nB5\n", false, kStatusOk},
      {"K3AB/P", "HEAD N0CALL\nB5\n", false, kStatusOk},
      {"I1ABD", "HEAD N0CALL\nB8\nB2\n", false, kStatusFailure},
      {"G5A", "HEAD N0CALL\n" + sixteen + "B8\nB2\n", false, kStatusFailure},
      {"G6A",
       "HEAD N0CALL\nB6\n" + install.root + "DXBOOKS\\CANADA.CBK B4\nB2\n",
       false, kStatusFailure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    const testing::RunResult got = install.lookup(c.call);
    if (c.record) {
      EXPECT_TRUE(starts_with(got.out, c.out)) << got.out;
    } else {
      EXPECT_EQ(got.out, c.out);
    }
    EXPECT_EQ(got.status, c.status);
  }
}

}  // namespace
}  // namespace talven
