// The file system in memory keeps, through a crash, exactly what was
// synced: a file's data once the file is synced, a name once its directory
// is; what the synced names no longer reach is gone.
#include "system/memory_system.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace talven::tools {
namespace {

using Files = std::map<std::string, std::string>;

// Each case starts with /d/old already durable through put_file, so it survives as it was unless a
// synced change to /d replaces or removes it.
TEST(MemorySystem, ACrashKeepsOnlyWhatWasSynced) {
  const struct {
    const char* what;
    std::function<void(MemorySystem&)> run;
    Files after_crash;  // below /d
  } cases[] = {
      {"data written, not synced",
       [](MemorySystem& fs) {
         const Descriptor fd = fs.create_new("/d/new");
         fs.write_all(fd.get(), "new");
         // Makes the entry durable but not the data, so the crash leaves the name with an empty
         // text.
         fs.sync_directory("/d");
       },
       {{"/d/new", ""}, {"/d/old", "old"}}},
      {"data synced, the name not",
       [](MemorySystem& fs) {
         const Descriptor fd = fs.create_new("/d/new");
         fs.write_all(fd.get(), "new");
         // The data is durable, but no durable entry leads to it, so the crash drops the file.
         fs.sync(fd.get());
       },
       {{"/d/old", "old"}}},
      {"a rename over a file, the directory not synced",
       [](MemorySystem& fs) {
         Descriptor fd = fs.create_new("/d/.tmp");
         fs.write_all(fd.get(), "new");
         fs.sync(fd.get());
         // Makes .tmp durable before the rename; the rename itself is not synced, so the crash
         // brings back both names as they stood here.
         fs.sync_directory("/d");
         fs.rename("/d/.tmp", "/d/old", System::Replace::kYes);
       },
       {{"/d/.tmp", "new"}, {"/d/old", "old"}}},
      {"a rename over a file, synced",
       [](MemorySystem& fs) {
         Descriptor fd = fs.create_new("/d/.tmp");
         fs.write_all(fd.get(), "new");
         fs.sync(fd.get());
         // The data is synced before this, so once /d is synced the name leads to the full text;
         // without that sync it would be empty.
         fs.rename("/d/.tmp", "/d/old", System::Replace::kYes);
         fs.sync_directory("/d");
       },
       {{"/d/old", "new"}}},
      {"a directory's files synced, its name not",
       [](MemorySystem& fs) {
         fs.make_directory("/d/set");
         Descriptor fd = fs.create_new("/d/set/a");
         fs.write_all(fd.get(), "a");
         fs.sync(fd.get());
         // Makes the entry a durable inside set, but set is itself an entry of /d, which is not
         // synced, so neither is reached.
         fs.sync_directory("/d/set");
       },
       {{"/d/old", "old"}}},
      {"two directories exchanged, synced",
       [](MemorySystem& fs) {
         fs.make_directory("/d/set");
         Descriptor fd = fs.create_new("/d/set/a");
         fs.sync(fd.get());
         // The durable entry belongs to the directory's inode, so the exchange carries it to
         // /d/other. The now empty /d/set is not expected below, as names_below lists files and
         // links only.
         fs.sync_directory("/d/set");
         fs.make_directory("/d/other");
         fs.sync_directory("/d");
         fs.exchange("/d/set", "/d/other");
         fs.sync_directory("/d");
       },
       {{"/d/old", "old"}, {"/d/other/a", ""}}},
      {"a second name kept, the first removed, synced",
       [](MemorySystem& fs) {
         fs.hard_link("/d/old", "/d/kept");
         fs.remove_file("/d/old");
         // One sync covers both the link and the removal; the text is durable already, as both
         // names share one inode.
         fs.sync_directory("/d");
       },
       {{"/d/kept", "old"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemorySystem fs;
    fs.put_file("/d/old", "old");
    c.run(fs);
    MemorySystem after = fs.crashed();
    // Compares the whole map, so a leftover name fails the case as a missing one does.
    EXPECT_EQ(after.names_below("/d"), c.after_crash);
  }
}

// Every change is a step, and the hook sees the system as it stands after
// it.
TEST(MemorySystem, EveryChangeIsAStep) {
  MemorySystem fs;
  fs.put_directory("/d");
  std::vector<Files> seen;
  // The hook only reads the live tree, so it adds no step of its own.
  fs.on_step = [&] { seen.push_back(fs.names_below("/d")); };
  Descriptor fd = fs.create_new("/d/f");
  fs.write_all(fd.get(), "x");
  fs.sync(fd.get());
  fs.rename("/d/f", "/d/g", System::Replace::kYes);
  EXPECT_EQ(fs.steps(),
            (std::vector<std::string>{"create /d/f", "write /d/f", "sync /d/f", "rename /d/f /d/g"}));
  // Stops the test on a wrong count, since the indexes below could then read past the end.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[1], (Files{{"/d/f", "x"}}));
  EXPECT_EQ(seen[3], (Files{{"/d/g", "x"}}));
}

}  // namespace
}  // namespace talven::tools
