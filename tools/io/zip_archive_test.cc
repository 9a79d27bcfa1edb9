#include "io/zip_archive.h"

#include <gtest/gtest.h>

#include <string>

#include "fixtures/build_machine.h"
#include "io/line_reader.h"
#include "testing/installation.h"
#include "system/real_system.h"

namespace talven::tools {
namespace {

using talven::tools::build_machine::make_zip;
using talven::testing::read_file;
using talven::testing::TempDir;
using talven::testing::write_file;

TEST(ZipArchive, EntriesAreStreamedLineByLine) {
  RealSystem system;
  if (!zip_support()) GTEST_SKIP() << zip_support_hint();
  TempDir dir;
  write_file(dir.path + "/HD.dat", "HD|1|x\r\nHD|2|y\r\n");
  write_file(dir.path + "/EN.dat", std::string(100000, 'e') + "\n");
  const std::string zip = dir.path + "/d.zip";
  make_zip(dir.path, zip, {"HD.dat", "EN.dat"});
  EXPECT_TRUE(looks_like_zip(system, zip));
  EXPECT_FALSE(looks_like_zip(system, dir.path + "/HD.dat"));
  ZipArchive archive;
  std::string error;
  ASSERT_TRUE(archive.open(system, zip, &error)) << error;
  ASSERT_EQ(archive.names(), (std::vector<std::string>{"HD.dat", "EN.dat"}));
  std::unique_ptr<ByteSource> entry = archive.open_entry(0, &error);
  ASSERT_TRUE(entry) << error;
  EXPECT_EQ(entry->size(), 16);
  LineReader reader;
  reader.open(std::move(entry));
  std::string_view line;
  ASSERT_TRUE(reader.next(line));
  EXPECT_EQ(line, "HD|1|x");
  ASSERT_TRUE(reader.next(line));
  EXPECT_EQ(line, "HD|2|y");
  EXPECT_FALSE(reader.next(line));
  EXPECT_FALSE(reader.failed());
  EXPECT_TRUE(archive.verify(&error)) << error;
}

// A damaged entry fails its read when its CRC does not match, and a file
// that is no zip does not open.
TEST(ZipArchive, DamageIsFound) {
  if (!zip_support()) GTEST_SKIP() << zip_support_hint();
  RealSystem system;
  TempDir dir;
  write_file(dir.path + "/A.dat", std::string(2000, 'a'));
  const std::string zip = dir.path + "/a.zip";
  make_zip(dir.path, zip, {"-0", "A.dat"});
  std::string bytes = read_file(zip);
  const size_t at = bytes.find(std::string(100, 'a'));
  ASSERT_NE(at, std::string::npos);
  bytes[at + 50] = 'b';  // stored, not compressed: one byte of the data
  write_file(zip, bytes);
  ZipArchive archive;
  std::string error;
  ASSERT_TRUE(archive.open(system, zip, &error)) << error;
  EXPECT_FALSE(archive.verify(&error));
  EXPECT_NE(error.find("A.dat"), std::string::npos) << error;

  write_file(dir.path + "/cut.zip", bytes.substr(0, bytes.size() / 2));
  ZipArchive cut;
  EXPECT_FALSE(cut.open(system, dir.path + "/cut.zip", &error));
  EXPECT_NE(error.find("cut.zip"), std::string::npos) << error;
  ZipArchive plain;
  EXPECT_FALSE(plain.open(system, dir.path + "/A.dat", &error));
}

}  // namespace
}  // namespace talven::tools
