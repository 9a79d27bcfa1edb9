#include "synth/call_space.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace talven::tools {
namespace {

TEST(SplitMix64, KnownSequenceAndBoundedDraws) {
  // The first outputs for seed 0, as published with the generator.
  SplitMix64 rng{0};
  EXPECT_EQ(rng.next(), 0xe220a8397b1dcdafULL);
  EXPECT_EQ(rng.next(), 0x6e789e6aa1b965f4ULL);
  SplitMix64 r{42};
  std::set<uint64_t> seen;
  for (int i = 0; i < 2000; ++i) {
    const uint64_t v = r.below(7);
    ASSERT_LT(v, 7u);
    seen.insert(v);
  }
  EXPECT_EQ(seen.size(), 7u);
}

// A walk visits every call of a form once, and the call space numbers
// every call of its forms once.
TEST(CallSpace, EveryCallOnce) {
  const CallForm form{"t", {"K", "W"}, 2};
  ASSERT_EQ(form.size(), 2u * 10 * 26 * 26);
  SplitMix64 rng{3};
  const SpaceWalk walk(form.size(), rng);
  std::set<std::string> seen;
  for (uint64_t i = 0; i < form.size(); ++i) seen.insert(form.call(walk.at(i)));
  EXPECT_EQ(seen.size(), form.size());
  EXPECT_EQ(form.call(0), "K0AA");
  EXPECT_EQ(form.call(form.size() - 1), "W9ZZ");

  const CallSpace space({{"a", {"K"}, 1}, {"b", {"NA"}, 1}});
  ASSERT_EQ(space.size(), 520u);
  std::set<std::string> all;
  for (uint64_t i = 0; i < space.size(); ++i) all.insert(space.call(i));
  EXPECT_EQ(all.size(), 520u);
  EXPECT_EQ(space.call(259), "K9Z");
  EXPECT_EQ(space.call(260), "NA0A");
}

}  // namespace
}  // namespace talven::tools
