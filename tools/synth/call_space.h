// Calls of the forms a callbook holds, numbered so that a generator can
// pick any number of distinct ones reproducibly.
//
// A call form is a set of prefixes, a digit and a suffix of a fixed length:
// its calls are numbered from 0 to size() - 1.  A SpaceWalk visits every
// number of a form once in a scattered order, so neighbouring picks get
// unrelated calls.  The generators use their own random number generator
// (splitmix64) and no library distribution, whose output differs between
// library versions: the same seed gives the same calls on every machine.
#ifndef TALVEN_TOOLS_SYNTH_CALL_SPACE_H_
#define TALVEN_TOOLS_SYNTH_CALL_SPACE_H_

#include <cstdint>
#include <string>
#include <vector>

namespace talven::tools {

// splitmix64: a 64-bit state stepped by a constant and mixed; every seed,
// 0 included, gives a full-period sequence.
struct SplitMix64 {
  uint64_t state;
  uint64_t next();
  // A value from 0 to bound - 1 (bound at least 1), by multiply-and-shift,
  // which keeps the result the same on every platform.
  uint64_t below(uint64_t bound);
};

// One call form: its prefixes, and the suffix length.  The space of a form
// is prefixes x 10 digits x 26^suffix_length calls, numbered from 0.
struct CallForm {
  const char* name;
  std::vector<std::string> prefixes;
  int suffix_length;
  uint64_t size() const;
  // The call numbered `index` (less than size()).
  std::string call(uint64_t index) const;
};

// The one-letter US prefixes K, N, W and the two-letter ones AA to AL, KA
// to KZ, NA to NZ, WA to WZ.
std::vector<std::string> us_one_letter_prefixes();
std::vector<std::string> us_two_letter_prefixes();

// The six US call forms, 1x1, 1x2, 2x1, 2x2, 1x3 and 2x3, in that order.
std::vector<CallForm> us_call_forms();

// A walk through a space of `size` numbers that visits every number once:
// step i goes to (a * i + b) mod size with a coprime to the size.
struct SpaceWalk {
  uint64_t size, a, b;
  SpaceWalk(uint64_t space, SplitMix64& rng);
  uint64_t at(uint64_t i) const;
};

// Every call of a list of forms numbered through one space: the first
// form's calls, then the next form's.
class CallSpace {
 public:
  explicit CallSpace(std::vector<CallForm> forms);
  uint64_t size() const { return size_; }
  // The call numbered `index` (less than size()).
  std::string call(uint64_t index) const;

 private:
  std::vector<CallForm> forms_;
  uint64_t size_ = 0;
};

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_SYNTH_CALL_SPACE_H_
