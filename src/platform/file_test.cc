#include "platform/file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/installation.h"

namespace talven {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;

// The contents of an open file, or "(closed)".
std::string contents(const FileHandle& file) {
  if (!file.is_open()) return "(closed)";
  std::string out(static_cast<size_t>(file.length()), '\0');
  EXPECT_EQ(read_at(file, 0, out.data(), out.size()),
            static_cast<int64_t>(out.size()));
  return out;
}

// A file opened through its directory is the file a plain open gives, for
// every way a name can match or fail to: in other case, with either
// separator or a drive, missing, a directory in a file's place, a file in
// a directory's place.
TEST(OpenInDirectory, GivesWhatAPlainOpenGives) {
  TempDir dir;
  const std::string r = dir.path;
  write_file(r + "/Books/UK.CBK", "upper");
  write_file(r + "/Books/Italy.Cbk", "mixed");
  write_file(r + "/BOOKS2/X.DAT", "x");
  write_file(r + "/plain", "file in a directory's place");
  fs::create_directories(r + "/Books/SUB.CBK");
  const std::string paths[] = {
      r + "\\BOOKS\\ITALY.CBK", r + "/BOOKS/UK.CBK",   r + "/Books/uk.cbk",
      r + "/books/Uk.cbk",      r + "/NONE/X",         r + "/Books/NONE",
      r + "/Books/SUB.CBK",     r + "/plain/X.DAT",    testing::as_dos_path(r) + "\\books2\\x.dat",
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const DirHandle d = open_directory_of(path);
    EXPECT_EQ(contents(open_read_only_in(d, path)), contents(open_read_only(path)));
  }
  EXPECT_EQ(contents(open_read_only(r + "/books/Uk.cbk")), "upper");
  EXPECT_EQ(contents(open_read_only(r + "/Books/SUB.CBK")), "(closed)");
  EXPECT_EQ(contents(open_read_only(r + "/plain/X.DAT")), "(closed)");
}

// Of two names in other case, the directory's order decides; a link that
// leads nowhere is the file its name names, and no other name stands in
// for it; a file found through a linked directory is the same.
TEST(OpenInDirectory, LinksAndNamesThatDifferOnlyInCase) {
  if (testing::host_is_windows()) {
    GTEST_SKIP() << "two names that differ only in case cannot stand in one "
                    "Windows directory, and links need a privilege there";
  }
  TempDir dir;
  const std::string r = dir.path;
  write_file(r + "/Books/uk.cbk", "lower");
  write_file(r + "/Books/UK.CBK", "upper");
  write_file(r + "/Books/Italy.Cbk", "mixed");
  fs::create_symlink(r + "/Books/none", r + "/Books/DANGLING");
  write_file(r + "/Books/dangling", "a name the dangling link hides");
  fs::create_symlink(r + "/Books", r + "/Linked");
  const std::string paths[] = {
      r + "/BOOKS/UK.CBK",   r + "/Books/uk.cbk",     r + "/books/Uk.cbk",
      r + "/Books/DANGLING", r + "/LINKED/italy.cbk",
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const DirHandle d = open_directory_of(path);
    EXPECT_EQ(contents(open_read_only_in(d, path)), contents(open_read_only(path)));
  }
  const std::string other = contents(open_read_only(r + "/books/Uk.cbk"));
  EXPECT_TRUE(other == "upper" || other == "lower") << other;
  EXPECT_EQ(contents(open_read_only(r + "/Books/DANGLING")), "(closed)");
}

// Once a set's directory is open, its files come from that directory even
// when another directory has taken its name in between.
TEST(OpenInDirectory, ASwitchBetweenTwoOpensDoesNotMixSets) {
  TempDir dir;
  write_file(dir.path + "/SET/A", "old a");
  write_file(dir.path + "/SET/B", "old b");
  write_file(dir.path + "/NEW/A", "new a");
  write_file(dir.path + "/NEW/B", "new b");
  const std::string a = dir.path + "/SET/A";
  const std::string b = dir.path + "/SET/B";
  const DirHandle set = open_directory_of(a);
  EXPECT_EQ(contents(open_read_only_in(set, a)), "old a");
  fs::rename(dir.path + "/SET", dir.path + "/OLD");
  fs::rename(dir.path + "/NEW", dir.path + "/SET");
  EXPECT_EQ(contents(open_read_only_in(set, b)), "old b");
  EXPECT_EQ(contents(open_read_only(b)), "new b");
  EXPECT_EQ(contents(open_read_only_in(DirHandle(), b)), "(closed)");
}

// A directory that may be searched but not listed still opens the files
// whose names are given exactly.
TEST(OpenInDirectory, SearchOnlyDirectory) {
  if (testing::host_is_windows()) {
    GTEST_SKIP() << "Windows has no permission bits: a directory that may be "
                    "searched but not listed needs an access list";
  }
  if (testing::is_superuser()) GTEST_SKIP() << "root reads every directory";
  TempDir dir;
  write_file(dir.path + "/D/FILE", "here");
  fs::permissions(dir.path + "/D", fs::perms::owner_exec);
  const std::string path = dir.path + "/D/FILE";
  EXPECT_EQ(contents(open_read_only_in(open_directory_of(path), path)), "here");
  fs::permissions(dir.path + "/D", fs::perms::owner_all);
}

// A held block answers every read as a read from the file would: the same
// count and the same bytes, within a block, across blocks, at and past the
// end, and where it cannot answer at all.
TEST(HeldBlock, AnswersAsTheFileWould) {
  TempDir dir;
  constexpr int64_t kStep = HeldBlock::kStep;
  std::string bytes(6 * kStep + 123, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>('a' + i * 7 % 26);
  }
  write_file(dir.path + "/F", bytes);
  write_file(dir.path + "/SHORT", "twelve bytes");
  write_file(dir.path + "/EMPTY", "");
  const int64_t size = static_cast<int64_t>(bytes.size());
  struct Read {
    int64_t position;
    int64_t count;
  };
  // In the order read, so that each one meets the block the last one left:
  // within it, across its end, as long as a step, longer, at and past the
  // file's end, empty, at a negative position.
  const Read reads[] = {
      {0, 48},           {48, 6},           {kStep - 3, 10},
      {2 * kStep - 1, 513}, {2 * kStep + 100, 1}, {kStep, 6},
      {3 * kStep + 1000, kStep}, {3 * kStep + 1000, kStep + 1}, {200, 5000},
      {size - 10, 10},   {size - 5, 10},    {size, 10},
      {size + 4096, 1},  {3, 0},            {-1, 10},
      {100, 2 * kStep},  {50, 6},
  };
  for (const char* name : {"F", "SHORT", "EMPTY"}) {
    const FileHandle file = open_read_only(dir.path + "/" + name);
    ASSERT_TRUE(file.is_open());
    HeldBlock held;
    for (const Read& r : reads) {
      SCOPED_TRACE(std::string(name) + " at " + std::to_string(r.position) +
                   ", " + std::to_string(r.count));
      const size_t count = static_cast<size_t>(r.count);
      std::string want(count, '#');
      std::string got(count, '#');
      EXPECT_EQ(held.read(file, r.position, got.data(), count),
                read_at(file, r.position, want.data(), count));
      EXPECT_EQ(got, want);
    }
  }
  HeldBlock closed;
  char c;
  EXPECT_EQ(closed.read(FileHandle(), 0, &c, 1), -1);
}

// A file that grew after it was opened: held bytes that end where the
// file ended are not its end any more, so a read past them goes on in the
// file.
TEST(HeldBlock, FileThatGrewIsReadPastTheBlock) {
  TempDir dir;
  const std::string path = dir.path + "/F";
  constexpr int64_t kStep = HeldBlock::kStep;
  const std::string first(2 * kStep, 'x');
  write_file(path, first);
  const FileHandle file = open_read_only(path);
  ASSERT_TRUE(file.is_open());
  write_file(path, first + std::string(9000, 'y'));
  HeldBlock held;
  char got[600];
  char want[600];
  const int64_t end = 2 * kStep;
  for (const int64_t position : {int64_t{0}, end - 2, end + 7000, end + 8900}) {
    SCOPED_TRACE(position);
    const int64_t n = held.read(file, position, got, sizeof got);
    ASSERT_EQ(n, read_at(file, position, want, sizeof want));
    EXPECT_EQ(std::string(got, static_cast<size_t>(n)),
              std::string(want, static_cast<size_t>(n)));
  }
}

}  // namespace
}  // namespace talven
