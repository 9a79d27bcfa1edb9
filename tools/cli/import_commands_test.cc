// The synth and import-uls commands, run in this process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command.h"
#include "testing/installation.h"
#include "system/real_system.h"

namespace talven::tools {
namespace {

TEST(RunSynth, BuildsAnInstallationThatTheProgramSearches) {
  RealSystem system;
  testing::Installation inst;
  ASSERT_EQ(run_synth(system, {inst.dir.path, "--records", "3000", "--seed", "9", "--quiet"}), kToolOk);
  const std::string lookups = testing::read_file(inst.path("plain/LOOKUPS.TXT"));
  ASSERT_FALSE(lookups.empty());
  EXPECT_FALSE(testing::read_file(inst.path("plain/US.TXT")).empty());
  size_t at = 0;
  int checked = 0;
  while (at < lookups.size()) {
    const size_t end = lookups.find('\n', at);
    const std::vector<std::string> parts = [&] {
      std::vector<std::string> p(1);
      for (char c : lookups.substr(at, end - at)) {
        if (c == ' ') p.emplace_back();
        else p.back() += c;
      }
      return p;
    }();
    at = end + 1;
    ASSERT_EQ(parts.size(), 3u);
    const testing::RunResult r = inst.lookup(parts[1]);
    EXPECT_EQ(r.status, 0) << parts[0] << r.out;
    if (parts[0].find("found") != std::string::npos) {
      EXPECT_NE(r.out.find("\n" + parts[1] + "   "), std::string::npos) << parts[0] << r.out;
      EXPECT_NE(r.out.find("L18 "), std::string::npos) << parts[0] << r.out;  // the WP text
    } else if (parts[0] == "us-xref") {
      EXPECT_NE(r.out.find("B6"), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("L18 "), std::string::npos) << r.out;
    } else {
      EXPECT_NE(r.out.find("B5"), std::string::npos) << parts[0] << r.out;
    }
    ++checked;
  }
  EXPECT_EQ(checked, 10);
}

TEST(RunSynth, RefusesBadArguments) {
  RealSystem system;
  testing::TempDir dir;
  for (const Args& args : {Args{}, Args{"--records", "5"}, Args{dir.path, "--records", "0"},
                           Args{dir.path, "--records", "x"}, Args{dir.path, "--seed", "-1"},
                           Args{dir.path, "--bogus"}, Args{dir.path, "other"}}) {
    EXPECT_EQ(run_synth(system, args), kToolUsage) << (args.empty() ? "" : args.back());
  }
  EXPECT_TRUE(testing::snapshot_files(dir.path).empty());
}

}  // namespace
}  // namespace talven::tools
