// A synthetic amateur certificate list in Canada's published layout, for
// testing and measuring the import at full size without the real list.
// Every value comes from the row's number, so one count always gives the
// same bytes; the people, clubs and addresses are made up.
#ifndef TALVEN_TOOLS_SYNTH_SYNTHETIC_LIST_H_
#define TALVEN_TOOLS_SYNTH_SYNTHETIC_LIST_H_

#include <cstdint>
#include <string>

#include "system/system.h"

namespace talven::tools {

// The most certificates a synthetic list holds (its calls are distinct).
constexpr int64_t kMaxSyntheticCertificates = 700000;

// Writes to `path` a list of `certificates` certificates of distinct
// Canadian calls (1 to kMaxSyntheticCertificates) in the published layout:
// UTF-8 with accented names and places, CR LF line ends, the header line,
// then 18 fields a row.  About one row in 29 is a club (every other one
// with a second name line), one in 5 has no street or city, one in 40 no
// province; some names are padded with spaces or hold a '"', some streets a
// comma, and one club in 20 has a name too long for the display.  After the
// 2,000th, 4,000th, ... certificate comes one refused row, by turns (in
// that order) cut short, with a call that is not Canadian and repeating the
// call of the row before it.  The file is written beside its place and
// renamed into it.  Returns false with `error` set when it cannot be
// written.
bool write_synthetic_ised_list(System& system, const std::string& path, int64_t certificates,
                               std::string* error);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_SYNTH_SYNTHETIC_LIST_H_
