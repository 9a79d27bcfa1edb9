// The leftovers of killed writes: temporaries by their form of name whose
// writer's lock is free.
#include "system/temporaries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "system/lock.h"
#include "system/real_system.h"
#include "testing/installation.h"

namespace talven::tools {
namespace {

using talven::testing::TempDir;
using talven::testing::write_file;

// Temporaries of writers that are gone are listed with their size and
// removed by the next write; those of a running write (holding their
// lock), and names of another form, are not.
TEST(Temporaries, StaleOnesAreThoseOfDeadWriters) {
  RealSystem system;
  TempDir dir;
  write_file(dir.path + "/.UK.CBK.tmp-99999-abcdef", std::string(1000, 'x'));
  write_file(dir.path + "/.CALLBK.tmp-99998-ghijkl/CALLBKC.DAT.mnopqr", std::string(300, 'y'));
  write_file(dir.path + "/.HELD.tmp-99997-stuvwx", "held");
  const char* other_forms[] = {".not-ours", ".UK.CBK.previous", ".UK.CBK.tmp-99999-abcde",
                               ".UK.CBK.tmp--abcdef", ".UK.CBK.tmp-9x9-abcdef", "UK.CBK.tmp-1-abcdef"};
  for (const char* name : other_forms) write_file(dir.path + "/" + name, "z");
  Lock held;
  std::string error;
  ASSERT_EQ(held.lock_existing(system, dir.path + "/.HELD.tmp-99997-stuvwx", &error), Lock::Taken::kHeld)
      << error;
  std::map<std::string, int64_t> stale;
  for (const StaleTemporary& t : stale_temporaries(system, dir.path)) stale[t.path] = t.bytes;
  EXPECT_EQ(stale, (std::map<std::string, int64_t>{
                       {dir.path + "/.UK.CBK.tmp-99999-abcdef", 1000},
                       {dir.path + "/.CALLBK.tmp-99998-ghijkl", 300}}));
  remove_stale_temporaries(system, dir.path);
  held.release();
  for (const auto& [path, bytes] : stale) EXPECT_FALSE(std::filesystem::exists(path)) << path;
  EXPECT_TRUE(std::filesystem::exists(dir.path + "/.HELD.tmp-99997-stuvwx"));
  for (const char* name : other_forms) {
    EXPECT_TRUE(std::filesystem::exists(dir.path + "/" + name)) << name;
  }
  // The pattern of this process's own temporaries has the form, and one of
  // them is never a leftover, its lock held or not.
  std::string own = temporary_pattern(system, dir.path, "UK.CBK");
  own = own.substr(own.rfind('/') + 1);
  EXPECT_TRUE(is_temporary_name(own)) << own;
  EXPECT_EQ(temporary_writer(own), static_cast<uint64_t>(system.process_id()));
  own.replace(own.size() - 6, 6, "abcdef");
  write_file(dir.path + "/" + own, "unlocked");
  for (const StaleTemporary& t : stale_temporaries(system, dir.path)) {
    EXPECT_NE(t.path, dir.path + "/" + own);
  }
  remove_stale_temporaries(system, dir.path);
  EXPECT_TRUE(std::filesystem::exists(dir.path + "/" + own));
}

}  // namespace
}  // namespace talven::tools
