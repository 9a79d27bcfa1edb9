#include "synth/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "format/call_key.h"
#include "testing/books.h"
#include "testing/installation.h"
#include "system/real_system.h"

namespace talven::tools {
namespace {

using enum BookKind;

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == ',') out.emplace_back();
    else out.back() += c;
  }
  return out;
}

using talven::testing::us_key;

// The call form of a US call: prefix letters x suffix letters.
std::string form(const std::string& call) {
  const size_t digit = call.find_first_of("0123456789");
  return std::to_string(digit) + "x" + std::to_string(call.size() - digit - 1);
}

const SynthLookup& lookup(const SynthData& data, const std::string& name) {
  for (const SynthLookup& l : data.lookups)
    if (l.name == name) return l;
  ADD_FAILURE() << "no lookup " << name;
  static SynthLookup none;
  return none;
}

TEST(SynthGenerate, SameSeedSameBytesOtherSeedOtherData) {
  RealSystem system;
  const SynthData a = synth_generate(system, 3000, 7);
  const SynthData b = synth_generate(system, 3000, 7);
  const SynthData c = synth_generate(system, 3000, 8);
  EXPECT_EQ(a.plain, b.plain);
  ASSERT_EQ(a.wp.size(), b.wp.size());
  for (size_t i = 0; i < a.wp.size(); ++i) {
    EXPECT_EQ(a.wp[i].call, b.wp[i].call);
    EXPECT_EQ(a.wp[i].text, b.wp[i].text);
  }
  for (size_t kind = 0; kind < kBookKindCount; ++kind) {
    ASSERT_TRUE(a.books[kind] && b.books[kind]);
    ASSERT_EQ(a.books[kind]->size(), b.books[kind]->size());
    for (size_t i = 0; i < a.books[kind]->size(); ++i)
      ASSERT_EQ((*a.books[kind])[i].text, (*b.books[kind])[i].text);
  }
  EXPECT_NE(a.plain, c.plain);
}

TEST(SynthGenerate, UsRecordsHaveEveryCallFormDistinctKeysAndRealisticFields) {
  RealSystem system;
  const int64_t records = 20000;
  const SynthData data = synth_generate(system, records, 3);
  const RecordLines& us = *data.books[book_index(BOOK_US)];
  std::map<std::string, int> forms;
  std::set<std::string> keys;
  size_t bytes = 0;
  int64_t record_lines = 0;
  for (const RecordLine& line : us) {
    ASSERT_LT(line.text.size(), 255u) << line.text;
    bytes += line.text.size() + 1;
    const std::vector<std::string> f = fields(line.text);
    EXPECT_TRUE(keys.insert(us_key(f[0])).second) << "duplicate key for " << f[0];
    if (f.size() == 2) {
      us_key(f[1]);  // a cross-reference names a US call
      continue;
    }
    ++record_lines;
    ++forms[form(f[0])];
    ASSERT_GE(f.size(), 15u) << line.text;
    for (int date : {5, 6, 7}) {
      ASSERT_EQ(f[date].size(), 5u) << line.text;
      const int day = std::stoi(f[date].substr(2));
      EXPECT_TRUE(day >= 1 && day <= 365) << line.text;
    }
    EXPECT_FALSE(f[1].empty());
    EXPECT_FALSE(f[8].empty());
    EXPECT_TRUE(f[11].size() == 5 || f[11].size() == 10) << f[11];
    EXPECT_EQ(f[13].empty(), f[14].empty()) << line.text;
  }
  EXPECT_EQ(record_lines, records);
  for (const char* f : {"1x1", "1x2", "2x1", "2x2", "1x3", "2x3"})
    EXPECT_GT(forms[f], 0) << f;
  EXPECT_GT(forms["2x3"], forms["2x2"]);
  const double average = static_cast<double>(bytes) / static_cast<double>(us.size());
  EXPECT_GT(average, 110.0);
  EXPECT_LT(average, 130.0);
  // DX books and WP texts in proportion to the US book.
  EXPECT_GT(data.books[book_index(BOOK_UK)]->size(), static_cast<size_t>(records / 25));
  EXPECT_GT(data.books[book_index(BOOK_ITALY)]->size(), static_cast<size_t>(records / 40));
  EXPECT_GT(data.books[book_index(BOOK_CANADA)]->size(), static_cast<size_t>(records / 40));
  EXPECT_GT(data.wp.size(), static_cast<size_t>(records / 15));
}

TEST(SynthGenerate, PlainFileIsTheUsBookInByteOrder) {
  RealSystem system;
  const SynthData data = synth_generate(system, 5000, 11);
  EXPECT_TRUE(std::is_sorted(data.plain.begin(), data.plain.end()));
  std::vector<std::string> book;
  for (const RecordLine& l : *data.books[book_index(BOOK_US)]) book.push_back(l.text);
  std::sort(book.begin(), book.end());
  EXPECT_EQ(book, data.plain);
}

TEST(SynthGenerate, LookupsSitWhereTheirNamesSay) {
  RealSystem system;
  const SynthData data = synth_generate(system, 6000, 5);
  const std::vector<std::string>& plain = data.plain;
  auto position = [&](const std::string& call) {
    return std::lower_bound(plain.begin(), plain.end(), call + ",") - plain.begin();
  };
  auto line_of = [&](const std::string& call) -> std::string {
    const auto p = position(call);
    if (p < static_cast<long>(plain.size()) && plain[p].starts_with(call + ",")) return plain[p];
    return "";
  };
  std::set<std::string> wp_calls;
  for (const WpLine& w : data.wp) EXPECT_TRUE(wp_calls.insert(w.call).second) << w.call;

  const struct {
    const char* name;
    double fraction;
  } found[] = {{"us-found-first-tenth", 0.05}, {"us-found-middle", 0.5}, {"us-found-last-tenth", 0.95}};
  for (const auto& f : found) {
    const std::string call = lookup(data, f.name).call;
    ASSERT_GE(fields(line_of(call)).size(), 15u) << f.name << " " << call;
    EXPECT_NEAR(static_cast<double>(position(call)) / static_cast<double>(plain.size()), f.fraction, 0.01);
    EXPECT_TRUE(wp_calls.count(call)) << f.name;
  }

  const std::string before = lookup(data, "us-before").call;
  const std::string between = lookup(data, "us-between").call;
  const std::string after = lookup(data, "us-after").call;
  for (const std::string& call : {before, between, after}) EXPECT_EQ(line_of(call), "") << call;
  EXPECT_EQ(position(before), 0);
  EXPECT_EQ(position(after), static_cast<long>(plain.size()));
  EXPECT_GT(position(between), 0);
  EXPECT_LT(position(between), static_cast<long>(plain.size()));
  // The same places in the book's key order.
  const std::string before_key = us_key(before), after_key = us_key(after);
  for (const RecordLine& l : *data.books[book_index(BOOK_US)]) {
    const std::string key = us_key(fields(l.text)[0]);
    ASSERT_LT(compare_call(BOOK_US, dx_call_key(before_key), key.c_str()), 0) << key;
    ASSERT_GT(compare_call(BOOK_US, dx_call_key(after_key), key.c_str()), 0) << key;
  }

  const std::vector<std::string> xref = fields(line_of(lookup(data, "us-xref").call));
  ASSERT_EQ(xref.size(), 2u);
  EXPECT_GE(fields(line_of(xref[1])).size(), 15u);
  EXPECT_TRUE(wp_calls.count(xref[1]));

  const struct {
    const char* name;
    BookKind kind;
    char first;
  } dx[] = {{"uk-found", BOOK_UK, 'G'}, {"italy-found", BOOK_ITALY, 'I'}, {"canada-found", BOOK_CANADA, 'V'}};
  for (const auto& d : dx) {
    const std::string call = lookup(data, d.name).call;
    EXPECT_EQ(call[0], d.first);
    const auto& book = *data.books[book_index(d.kind)];
    EXPECT_TRUE(std::any_of(book.begin(), book.end(), [&](const RecordLine& l) {
      return l.text.starts_with(call + ",") && fields(l.text).size() > 2;
    })) << d.name;
    EXPECT_TRUE(wp_calls.count(call)) << d.name;
  }
}

TEST(SynthGenerate, CrossReferencesLeadToRecordsThatNameThemAsPreviousCall) {
  RealSystem system;
  const SynthData data = synth_generate(system, 8000, 2);
  int64_t two_field = 0;
  for (const auto& book : data.books) {
    std::map<std::string, std::vector<std::string>> by_call;
    for (const RecordLine& l : *book) {
      std::vector<std::string> f = fields(l.text);
      by_call[f[0]] = f;
    }
    for (const auto& [call, f] : by_call) {
      if (f.size() != 2) continue;
      ++two_field;
      ASSERT_TRUE(by_call.count(f[1])) << call << " -> " << f[1];
      EXPECT_GT(by_call[f[1]].size(), 2u) << "a cross-reference leads to another one";
    }
  }
  EXPECT_EQ(two_field, data.cross_references);
  EXPECT_GE(data.cross_references, 80);
  // The US ones: the record gives the old call as its previous call.
  int named = 0;
  for (const std::string& line : data.plain) {
    const std::vector<std::string> f = fields(line);
    if (f.size() != 2) continue;
    const auto target = std::lower_bound(data.plain.begin(), data.plain.end(), f[1] + ",");
    ASSERT_NE(target, data.plain.end());
    named += fields(*target)[13] == f[0];
  }
  EXPECT_EQ(named, 80);
}

}  // namespace
}  // namespace talven::tools
