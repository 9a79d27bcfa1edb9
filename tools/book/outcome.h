// What a write of books ends in: a build, the WP build, an import.
//
// Every command that writes books (build, wp, import-uls, import-ised, and
// update through the imports) gets one Outcome back and prints it; nothing
// below the command line prints it.  An outcome keeps apart
// - refusals: the input looks wrong, and a person must decide (a source
//   that cannot be read, a file past a floor of malformed lines, a book
//   that would shrink too far, a record the program could not search).
//   Running again with the same input gives the same refusal.  Each names
//   the override that lets it through, where there is one;
// - failures: writing went wrong (the disk, a switch, a book that cannot
//   be read to count its records), and the next run may succeed;
// and says what was switched in when neither happened.  Nothing is
// switched in when there is a refusal or a failure.
#ifndef TALVEN_TOOLS_BOOK_OUTCOME_H_
#define TALVEN_TOOLS_BOOK_OUTCOME_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "records/text_encoding.h"

namespace talven::tools {

// What lets a refused input through, when anything does.
enum class Override {
  kNone,
  kAllowShrink,      // the records were really removed: replace the book anyway
  kAllowDuplicates,  // keep records with equal keys, the first given first
};

struct Refusal {
  enum class Kind {
    kRoot,       // the installation ROOT does not exist or is not a directory
    kSource,     // a source is missing, not of its kind, ambiguous or unreadable
    kMalformed,  // a file (or the import as a whole) past a floor of bad lines
    kShrink,     // the new book would hold fewer than 90 % of the old one's records
    kRecord,     // a record or WP line the program could not search or show
    kDuplicate,  // two records, or two WP texts, for one key
    kSize,       // beyond what the book format or the index can hold
  };
  Kind kind;
  // "WHERE: what is wrong", without the way out: the command line says
  // that in its own words (`override`).
  std::string message;
  Override override = Override::kNone;
};

// The lines an import skipped: how many, and "FILE:LINE: why" for the
// first kListed of them, so that a damaged file of a million lines does
// not flood the terminal.
struct ListedLines {
  static constexpr size_t kListed = 100;
  int64_t count = 0;
  std::vector<std::string> listed;
  // Counts a line, and lists it while fewer than kListed are.
  void add(const std::string& file, int64_t line, const std::string& why);
};

// One row of an import's table of counts.
struct CountRow {
  const char* label;
  int64_t count;
};

struct Outcome {
  // What an import read, in the order it is shown; empty for a build.
  std::vector<CountRow> counts;
  // What the reading found beyond the counts, one line each, shown after
  // them ("without changes: l_am_tue.zip").
  std::vector<std::string> remarks;
  // The lines it skipped, shown as "WHAT: FILE:LINE: why" and "WHAT: N
  // more NOUN not listed" ("malformed", "lines").
  const char* skipped_what = "skipped";
  const char* skipped_noun = "lines";
  ListedLines skipped;

  std::vector<Refusal> refusals;
  // One message each; the last says what is in place then.
  std::vector<std::string> failures;
  // After a failure: a switch could not be put back, so a new file stays
  // in place (the failures name it); false when everything is as it was.
  bool left_changes = false;

  // When ok: the host paths of the files switched in, the block size and
  // entry count of a US index written (0 when none), and what the switch
  // did beyond the usual (a set switched without an atomic exchange).
  std::vector<std::string> written;
  int64_t block_size = 0;
  int64_t entry_count = 0;
  std::vector<std::string> notes;

  bool refused() const { return !refusals.empty(); }
  bool failed() const { return !failures.empty(); }
  bool ok() const { return !refused() && !failed(); }

  void refuse(Refusal::Kind kind, std::string message, Override override = Override::kNone) {
    refusals.push_back({kind, std::move(message), override});
  }
  void fail(std::string message) { failures.push_back(std::move(message)); }

  // Appends what the write `other` ended in (its refusals, failures and
  // what it switched in) to this outcome of reading.
  void add_write(Outcome&& other);
};

// Says in an import's outcome what its book's text is written in, after
// its counts: for any encoding but utf-8 the rows "characters the book's
// encoding lacks, as ASCII" and "..., as ?" with the counts of `tally`,
// and the remark "book text in ENCODING"; nothing for utf-8, which holds
// every character.
void add_text_summary(Outcome& outcome, TextEncoding encoding, const TextTally& tally);

}  // namespace talven::tools

namespace talven::tools {

// The refusals of the lines of one book (or of the WP texts) into an
// outcome: listed while fewer than kListed are, so that a file of a
// million bad lines cannot fill the memory, the others counted in one more.
class LineRefusals {
 public:
  static constexpr int64_t kListed = 1000;

  // Refusals go to `outcome`; `what` names the lines in the count of the
  // others ("US book", "WP texts").
  LineRefusals(Outcome& outcome, std::string what)
      : outcome_(outcome), what_(std::move(what)) {}

  // Refuses a line, listed while fewer than kListed are.
  void refuse(Refusal::Kind kind, std::string message, Override override = Override::kNone);

  // Adds "WHAT: N more refusals not listed" for those not listed since the
  // last call, when there are.
  void count_unlisted();

 private:
  Outcome& outcome_;
  std::string what_;
  int64_t refused_ = 0;
};

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_BOOK_OUTCOME_H_
