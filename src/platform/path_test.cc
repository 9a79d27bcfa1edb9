#include "platform/path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/file.h"
#include "testing/installation.h"

namespace talven {
namespace {

// POSIX systems lose the drive and take '/' for '\\'; Windows takes the
// path as composed, but for a drive without a separator after it, which
// both systems drop: the path is relative to the current directory.
TEST(HostForm, BackslashesAndDrive) {
  struct Case {
    const char *dos, *posix, *windows;
  } cases[] = {
      {"C:\\CALLS\\LOOKUP.CFG", "/CALLS/LOOKUP.CFG", "C:\\CALLS\\LOOKUP.CFG"},
      {"C:/CALLS", "/CALLS", "C:/CALLS"},
      {"D:CALLBK\\CALLBKC.DAT", "CALLBK/CALLBKC.DAT", "CALLBK\\CALLBKC.DAT"},
      {"d:", "", ""},
      {"/tmp/x\\\\wp", "/tmp/x//wp", "/tmp/x\\\\wp"},
      {"1:\\X", "1:/X", "1:\\X"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host_form(c.dos), testing::host_is_windows() ? c.windows : c.posix) << c.dos;
  }
}

// The two systems match a name in other case differently.  POSIX systems
// fold A to Z only, so a name whose letters beyond ASCII (here Windows-1252
// bytes, a capital and a small A with diaeresis) differ in case names no
// file; Windows folds every letter of its code page, and opens it.  The
// directory's list matches by ASCII on both.
TEST(CaseRule, LettersBeyondAsciiMatchOnlyOnWindows) {
  testing::TempDir dir;
  testing::write_file(dir.path + "/Books/\xC4X.CBK", "capital");
  const std::string small = dir.path + "/books/\xE4x.cbk";
  const FileHandle file = open_read_only(small);
  EXPECT_EQ(file.is_open(), testing::host_is_windows()) << small;
  EXPECT_EQ(is_regular_file(small), testing::host_is_windows());
  const DirHandle books = open_directory_of(small);
  EXPECT_TRUE(books.is_open());
  EXPECT_EQ(open_read_only_in(books, small).is_open(), testing::host_is_windows());
  EXPECT_EQ(entries_ignoring_case(dir.path + "/Books/", "\xE4X.cbk"),
            std::vector<std::string>{});
  EXPECT_EQ(entries_ignoring_case(dir.path + "/Books/", "\xC4x.cbk"),
            std::vector<std::string>{"\xC4X.CBK"});
  EXPECT_EQ(entries_ignoring_case_in(books, "\xC4x.cbk"),
            std::vector<std::string>{"\xC4X.CBK"});
}

// On both systems a path resolves to the names its directories list, and
// one that names nothing stays as it is.
TEST(ResolveCase, NamesAsTheDirectoriesListThem) {
  testing::TempDir dir;
  testing::write_file(dir.path + "/Books/Italy.Cbk", "mixed");
  EXPECT_EQ(resolve_case(host_form(dir.path + "/BOOKS/ITALY.CBK")),
            host_form(dir.path + "/Books/Italy.Cbk"));
  EXPECT_EQ(map_path(dir.path + "/books/Italy.CBK"), host_form(dir.path + "/Books/Italy.Cbk"));
  EXPECT_EQ(resolve_case(host_form(dir.path + "/NONE/ITALY.CBK")),
            host_form(dir.path + "/NONE/ITALY.CBK"));
}

TEST(ResolveCase, EachComponentMatchedWithoutCaseExactWins) {
  if (testing::host_is_windows()) {
    GTEST_SKIP() << "the Windows file system matches names itself: a path is "
                    "opened as composed, never resolved";
  }
  testing::TempDir dir;
  testing::write_file(dir.path + "/Books/uk.cbk", "lower");
  testing::write_file(dir.path + "/Books/UK.CBK", "upper");
  testing::write_file(dir.path + "/Books/Italy.Cbk", "mixed");
  EXPECT_EQ(map_path(dir.path + "\\BOOKS\\ITALY.CBK"), dir.path + "/Books/Italy.Cbk");
  EXPECT_EQ(map_path(dir.path + "/BOOKS/UK.CBK"), dir.path + "/Books/UK.CBK");
  EXPECT_EQ(map_path(dir.path + "/Books/uk.cbk"), dir.path + "/Books/uk.cbk");
  EXPECT_EQ(map_path(dir.path + "/NONE/X"), dir.path + "/NONE/X");
  EXPECT_TRUE(open_read_only(dir.path + "\\books\\italy.CBK").is_open());
  EXPECT_FALSE(open_read_only(dir.path + "\\books").is_open());
}

// A path that did not open as written resolves as the walk over all its
// components would resolve it, however it fails: a last component in other
// case, a directory in other case, a link that leads nowhere (which no
// other name stands in for), a file in a directory's place.
TEST(ResolveCase, MissingPathsResolveAsTheWholePathDoes) {
  if (testing::host_is_windows()) {
    GTEST_SKIP() << "the Windows file system matches names itself, and links "
                    "need a privilege there";
  }
  namespace fs = std::filesystem;
  testing::TempDir dir;
  const std::string r = dir.path;
  testing::write_file(r + "/Books/Italy.Cbk", "mixed");
  testing::write_file(r + "/Books/uk.cbk", "lower");
  testing::write_file(r + "/Books/UK.CBK", "upper");
  testing::write_file(r + "/Books/dangling", "a name the dangling link hides");
  testing::write_file(r + "/plain", "file in a directory's place");
  fs::create_symlink(r + "/Books/none", r + "/Books/DANGLING");
  const std::pair<std::string, std::string> cases[] = {
      {r + "/Books/ITALY.CBK", r + "/Books/Italy.Cbk"},
      {r + "/BOOKS/italy.cbk", r + "/Books/Italy.Cbk"},
      {r + "/books/UK.CBK", r + "/Books/UK.CBK"},
      {r + "/BOOKS/", r + "/Books/"},
      {r + "/Books/DANGLING", r + "/Books/DANGLING"},
      {r + "/Books/NONE", r + "/Books/NONE"},
      {r + "/NONE/ITALY.CBK", r + "/NONE/ITALY.CBK"},
      {r + "/plain/ITALY.CBK", r + "/plain/ITALY.CBK"},
      {r + "/PLAIN", r + "/plain"},
  };
  for (const auto& [path, resolved] : cases) {
    EXPECT_EQ(resolve_case(path), resolved) << path;
    EXPECT_EQ(resolve_missing_case(path), resolved) << path;
  }
  const std::pair<std::string, bool> regular[] = {
      {r + "/Books/uk.cbk", true},    {r + "\\BOOKS\\ITALY.CBK", true},
      {r + "/Books", false},          {r + "/Books/DANGLING", false},
      {r + "/Books/NONE", false},     {r + "/plain/X", false},
      {"", false},
  };
  for (const auto& [path, is_file] : regular) {
    EXPECT_EQ(is_regular_file(path), is_file) << path;
  }
}

}  // namespace
}  // namespace talven
