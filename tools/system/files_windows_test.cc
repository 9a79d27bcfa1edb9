// Renames on Windows while a lookup holds a name: the file replaced, or a
// file in the directory renamed, is open in another process for a moment;
// the rename waits for it to let go instead of failing the write.
#include "system/real_system.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <thread>

#include "platform/windows_io.h"
#include "testing/installation.h"

namespace talven::tools {
namespace {

// Opens `path` as the program opens a book: for reading, shared for
// reading, writing and deleting.
HANDLE open_as_lookup(const std::string& path) {
  return CreateFileW(wide_path(path).c_str(), GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(RenameWhileALookupHoldsTheName, WaitsForTheLookupToLetGo) {
  testing::TempDir dir;
  const std::string book = dir.path + "\\UK.CBK";
  const std::string set = dir.path + "\\CALLBK";
  const std::string set_file = set + "\\CALLBKC.DAT";
  testing::write_file(book, "old");
  testing::write_file(dir.path + "\\UK.CBK.new", "new");
  testing::write_file(set_file, "old");
  RealSystem system;
  const struct {
    const char* what;
    std::string held;
    System::Replace replace;
    std::string from, to;
  } cases[] = {
      {"a book replaced", book, System::Replace::kYes, dir.path + "\\UK.CBK.new", book},
      {"a set moved aside", set_file, System::Replace::kNo, set, set + ".old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const HANDLE held = open_as_lookup(c.held);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::thread lookup([held] {
      Sleep(300);
      CloseHandle(held);
    });
    const bool renamed = system.rename(c.from, c.to, c.replace);
    const int why = errno;
    lookup.join();
    EXPECT_TRUE(renamed) << std::strerror(why);
  }
  EXPECT_EQ(testing::read_file(book), "new");
  EXPECT_EQ(testing::read_file(set + ".old\\CALLBKC.DAT"), "old");
}

}  // namespace
}  // namespace talven::tools
