// What a crash at any moment of a write leaves, judged on a file system in
// memory that keeps only what was synced (system/memory_system.h): a file's
// data once the file is synced, a directory's names once the directory is.
// After every step of a switch the disk is taken as a crash would leave it
// and read as a lookup would, and then as the next command reads it, after
// it rolled back what the plan says was stopped.  Each set and each book is
// old or new and whole at every step; after the rollback the installation
// is all old or all new; and once the commit has said it is done, a crash
// leaves it all new.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commit/pending_files.h"
#include "commit/switch_plan.h"
#include "system/memory_system.h"

namespace talven::tools {
namespace {

constexpr const char* kRoot = "/inst";

// What one write switches: the files of the set CALLBK (the US book and
// its index, one directory) and single books in DXBOOKS.
struct Layout {
  const char* what;
  std::vector<std::string> set_files;  // in ROOT/CALLBK
  std::vector<std::string> books;      // in ROOT/DXBOOKS
};

std::string set_path(const std::string& name) { return std::string(kRoot) + "/CALLBK/" + name; }
std::string book_path(const std::string& name) {
  return std::string(kRoot) + "/DXBOOKS/" + name;
}

// The text of `name` in `version`: long enough to take more than one write
// when it is the book, and told apart from any other file's.
std::string text_of(const std::string& name, const std::string& version) {
  std::string text;
  for (int line = 0; line < 3000; ++line) text += name + " " + version + " line\n";
  return text;
}

// What the write of `version` switches in on `system`; true when the
// commit said it was done.
bool write_version(System& system, const Layout& layout, const std::string& version) {
  PendingFiles pending(system);
  pending.plan_in(kRoot);
  std::string error;
  std::vector<PendingFile*> files;
  for (const std::string& name : layout.set_files) {
    files.push_back(pending.open_in_set(std::string(kRoot) + "/CALLBK", name, &error));
  }
  for (const std::string& name : layout.books) {
    files.push_back(pending.open(book_path(name), &error, Links::kFollowOwners));
  }
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i] == nullptr) {
      ADD_FAILURE() << error;
      return false;
    }
    const std::string& name = i < layout.set_files.size()
                                  ? layout.set_files[i]
                                  : layout.books[i - layout.set_files.size()];
    PendingFiles::write(*files[i], text_of(name, version));
  }
  std::vector<std::string> errors;
  const bool done = pending.commit(errors);
  for (const std::string& e : errors) ADD_FAILURE() << e;
  return done;
}

// Which version the files of one switch hold on `system`: "1" or "2" when
// all of them hold that one whole, else what they hold instead.
std::string version_of(MemorySystem& system, const std::vector<std::string>& paths,
                       const std::vector<std::string>& names) {
  for (const char* version : {"1", "2"}) {
    bool all = true;
    for (size_t i = 0; i < paths.size(); ++i) {
      all = all && system.file_text(paths[i]) == text_of(names[i], version);
    }
    if (all) return version;
  }
  std::string found = "neither version whole:";
  for (const std::string& path : paths) {
    const std::optional<std::string> text = system.file_text(path);
    found += " " + path + (text ? " holds " + std::to_string(text->size()) + " bytes" : " is missing");
  }
  return found;
}

// The version of each switch of `layout` on `system`: the set first, then
// each book.
std::vector<std::string> versions(MemorySystem& system, const Layout& layout) {
  std::vector<std::string> found;
  if (!layout.set_files.empty()) {
    std::vector<std::string> paths;
    for (const std::string& name : layout.set_files) paths.push_back(set_path(name));
    found.push_back(version_of(system, paths, layout.set_files));
  }
  for (const std::string& name : layout.books) {
    found.push_back(version_of(system, {book_path(name)}, {name}));
  }
  return found;
}

// True when every switch holds `version`.
bool all_at(const std::vector<std::string>& found, const std::string& version) {
  for (const std::string& v : found) {
    if (v != version) return false;
  }
  return true;
}

std::string listed(const std::vector<std::string>& found) {
  std::string text;
  for (const std::string& v : found) text += (text.empty() ? "" : ", ") + v;
  return text;
}

TEST(PendingFilesOnDisk, ACrashAtAnyStepLeavesTheOldSetOrTheNewOneWhole) {
  const Layout layouts[] = {
      {"one set", {"CALLBKC.DAT", "CALLBKC.IDX"}, {}},
      {"one book", {}, {"UK.CBK"}},
      {"a set and two books", {"CALLBKC.DAT", "CALLBKC.IDX"}, {"UK.CBK", "ITALY.CBK"}},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.what);
    MemorySystem disk;
    for (const std::string& name : layout.set_files) disk.put_file(set_path(name), text_of(name, "1"));
    for (const std::string& name : layout.books) disk.put_file(book_path(name), text_of(name, "1"));
    disk.put_directory(std::string(kRoot) + "/DXBOOKS");
    std::vector<MemorySystem> crashes;
    disk.on_step = [&] { crashes.push_back(disk.crashed()); };
    ASSERT_TRUE(write_version(disk, layout, "2"));
    disk.on_step = nullptr;
    ASSERT_GT(crashes.size(), 4u);
    for (size_t step = 0; step < crashes.size(); ++step) {
      SCOPED_TRACE("a crash after step " + std::to_string(step + 1) + ": " + disk.steps()[step]);
      MemorySystem& after = crashes[step];
      // A lookup before any command ran: each switch old or new, whole.
      for (const std::string& v : versions(after, layout)) {
        EXPECT_TRUE(v == "1" || v == "2") << v;
      }
      // The next command rolls back a write stopped among its switches.
      roll_back_stopped_writes(after, kRoot);
      const std::vector<std::string> found = versions(after, layout);
      EXPECT_TRUE(all_at(found, "1") || all_at(found, "2")) << listed(found);
    }
    // Done is done: what the commit switched in lasts a crash right after.
    MemorySystem done = disk.crashed();
    roll_back_stopped_writes(done, kRoot);
    const std::vector<std::string> found = versions(done, layout);
    EXPECT_TRUE(all_at(found, "2")) << listed(found);
  }
}

}  // namespace
}  // namespace talven::tools
