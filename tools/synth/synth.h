// A generator of large, realistic installations for measuring the program.
//
// `talven-book synth ROOT --records N --seed S` makes N US records with
// the call forms that occur (1x1 vanity, 1x2, 2x1, 2x2, 1x3, 2x3), names,
// addresses and dates of realistic lengths (about 120 bytes a line), the
// UK, Italian and Canadian books and the WP files in proportion, and a few
// thousand cross-references, and builds them under ROOT through the book
// builder.  Beside them it writes what the comparison tools need:
//
//   ROOT/plain/US.TXT      the US records with the call as typed first,
//                          sorted in plain byte order of the line, the way
//                          `look` expects a file
//   ROOT/plain/LOOKUPS.TXT one lookup a line: "NAME CALL FILE", FILE being
//                          the file (relative to ROOT) in which `look` and
//                          `grep` search for "CALL,"
//
// The same N and S give the same bytes on every machine: the generator has
// its own random number generator (splitmix64) and uses no library
// distribution, whose output differs between library versions.
#ifndef TALVEN_TOOLS_SYNTH_SYNTH_H_
#define TALVEN_TOOLS_SYNTH_SYNTH_H_

#include <cstdint>
#include <string>
#include <vector>

#include "book/build.h"
#include "book/wp_build.h"

namespace talven::tools {

// One lookup of the benchmark: its name, the call as a user types it, and
// the file (relative to the root) in which `look` and `grep` search.
struct SynthLookup {
  std::string name;
  std::string call;
  std::string file;
};

// Everything one installation holds, before it is written.
struct SynthData {
  BookLines books;                 // all four books, record files' form
  std::vector<WpLine> wp;          // the WP texts
  std::vector<std::string> plain;  // US lines with the call as typed, in
                                   // byte order
  std::vector<SynthLookup> lookups;
  int64_t cross_references = 0;    // two-field lines over all books
};

// Generates the installation for `records` US records (at least 1, at most
// 14,000,000, which leaves room in the US call space) and `seed`.  Every
// call in a book is distinct in its book's order; the lookups are, in this
// order: us-found-first-tenth, us-found-middle, us-found-last-tenth (found
// records at about 5 %, 50 % and 95 % of US.TXT, each with a WP text),
// us-before, us-between, us-after (calls that sort before all, between two,
// and after all US records, both in the book's key order and in US.TXT),
// us-xref (a cross-reference to a record with a WP text), uk-found,
// italy-found, canada-found.
SynthData synth_generate(System& system, int64_t records, uint64_t seed);

// Writes ROOT/plain/US.TXT and ROOT/plain/LOOKUPS.TXT (through temporary
// files renamed into place).  Returns false with `error` set when
// a file cannot be written.
bool write_plain_files(System& system, const std::string& root, const SynthData& data,
                       std::string& error);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_SYNTH_SYNTH_H_
