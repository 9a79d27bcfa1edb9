// A synthetic licence dump in the public layout, for measuring and testing
// the import at full size where the real dump cannot be fetched.  Every
// value comes from the licence's number, so one count always gives the
// same files; the people and addresses are made up.
#ifndef TALVEN_TOOLS_SYNTH_SYNTHETIC_DUMP_H_
#define TALVEN_TOOLS_SYNTH_SYNTHETIC_DUMP_H_

#include <cstdint>
#include <string>

#include "system/system.h"
#include "uls/import_uls.h"

namespace talven::tools {

// True when the call of licence `i` also has an active licence granted
// earlier: one call in fifty.
constexpr bool has_earlier_grant(int64_t i) { return i % 50 == 7; }

// The active licences a dump of `licences` names, as an import counts them
// against kMaxLicences: one for each call and one more for each earlier
// grant (the grace period's are expired, the older holders' not active).
constexpr int64_t synthetic_dump_active_licences(int64_t licences) {
  return licences + (licences > 7 ? (licences - 8) / 50 + 1 : 0);
}

// The most licences a synthetic dump holds: the most whose active
// licences an import takes, so the largest dump the generator makes is one
// import-uls reads (2,941,176, naming 3,000,000).
constexpr int64_t largest_synthetic_dump() {
  int64_t n = static_cast<int64_t>(kMaxLicences) * 50 / 51 + 2;
  while (synthetic_dump_active_licences(n) > static_cast<int64_t>(kMaxLicences)) --n;
  return n;
}
constexpr int64_t kMaxSyntheticLicences = largest_synthetic_dump();

// Writes a synthetic dump of `licences` active licences of distinct calls
// (1 to kMaxSyntheticLicences) into `dir` (made when missing) as HD.dat,
// AM.dat and EN.dat, Windows-1252 text with CR LF line ends, and the
// counts member, dated 01/01/2026, that gives their line feeds: about one
// tenth of the calls also have an older inactive holder, one in fifty an
// active licence granted earlier (has_earlier_grant), one in forty
// licences of status A is in the grace period after its expiry (a call of
// its own), a third of them name a previous call (half of those held again
// by another licence), one in twenty is a club, one in twenty-five has a
// contact's EN row before its own, some names have letters outside ASCII,
// some streets hold commas or a line break (CR CR LF; now and then two,
// with an empty line between), one in thirty-one has a PO box instead of
// a street, and about one line in 100,000 of each file is malformed.  The
// files are written beside their places and switched in together
// (commit/pending_files.h), so a failure leaves the files that were there as
// they were.  Returns false with `error` set when a file cannot be
// written.
bool write_synthetic_uls_dump(System& system, const std::string& dir, int64_t licences,
                              std::string* error);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_SYNTH_SYNTHETIC_DUMP_H_
