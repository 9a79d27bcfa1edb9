#include "synth/call_space.h"

#include <numeric>

namespace talven::tools {

namespace {

std::string letters(uint64_t value, int count) {
  std::string s(static_cast<size_t>(count), 'A');
  for (int i = count - 1; i >= 0; --i) {
    s[static_cast<size_t>(i)] = static_cast<char>('A' + value % 26);
    value /= 26;
  }
  return s;
}

uint64_t power26(int n) {
  uint64_t p = 1;
  while (n-- > 0) p *= 26;
  return p;
}

}  // namespace

uint64_t SplitMix64::next() {
  uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

uint64_t SplitMix64::below(uint64_t bound) {
  return static_cast<uint64_t>((static_cast<unsigned __int128>(next()) * bound) >> 64);
}

uint64_t CallForm::size() const {
  return prefixes.size() * 10 * power26(suffix_length);
}

std::string CallForm::call(uint64_t index) const {
  const uint64_t suffixes = power26(suffix_length);
  std::string c = prefixes[index / (10 * suffixes)];
  c += static_cast<char>('0' + index / suffixes % 10);
  c += letters(index % suffixes, suffix_length);
  return c;
}

std::vector<std::string> us_one_letter_prefixes() { return {"K", "N", "W"}; }

std::vector<std::string> us_two_letter_prefixes() {
  std::vector<std::string> p;
  for (char c = 'A'; c <= 'L'; ++c) p.push_back(std::string("A") + c);
  for (char first : {'K', 'N', 'W'}) {
    for (char c = 'A'; c <= 'Z'; ++c) p.push_back(std::string(1, first) + c);
  }
  return p;
}

std::vector<CallForm> us_call_forms() {
  const std::vector<std::string> single = us_one_letter_prefixes();
  const std::vector<std::string> twin = us_two_letter_prefixes();
  return {{"1x1", single, 1}, {"1x2", single, 2}, {"2x1", twin, 1},
          {"2x2", twin, 2},   {"1x3", single, 3}, {"2x3", twin, 3}};
}

SpaceWalk::SpaceWalk(uint64_t space, SplitMix64& rng) : size(space) {
  a = space / 3 + rng.below(space / 3 + 1);
  if (a == 0) a = 1;
  while (std::gcd(a, size) != 1) ++a;
  b = rng.below(space);
}

uint64_t SpaceWalk::at(uint64_t i) const {
  return static_cast<uint64_t>((static_cast<unsigned __int128>(a) * i + b) % size);
}

CallSpace::CallSpace(std::vector<CallForm> forms) : forms_(std::move(forms)) {
  for (const CallForm& f : forms_) size_ += f.size();
}

std::string CallSpace::call(uint64_t index) const {
  for (const CallForm& f : forms_) {
    if (index < f.size()) return f.call(index);
    index -= f.size();
  }
  return forms_.back().call(forms_.back().size() - 1);  // index past size()
}

}  // namespace talven::tools
