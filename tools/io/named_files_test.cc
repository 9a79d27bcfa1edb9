// Files found by name in a directory or a zip: in any case, at the top
// level only, and never one of two that differ only in case.
#include "fixtures/build_machine.h"
#include "io/named_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "io/line_reader.h"
#include "testing/installation.h"
#include "system/real_system.h"

namespace talven::tools {
namespace {

using talven::tools::build_machine::make_zip;
using talven::testing::TempDir;
using talven::testing::write_file;

// The first line of file i of `files`.
std::string first_line(NamedFiles& files, size_t i) {
  std::string error;
  std::unique_ptr<ByteSource> stream = files.stream(i, &error);
  EXPECT_TRUE(stream) << error;
  if (!stream) return "";
  LineReader reader;
  reader.open(std::move(stream));
  std::string_view line;
  return reader.next(line) ? std::string(line) : "";
}

// The names in any case; a copy in a folder (first in the zip, or in a
// subdirectory) is not the file.
TEST(NamedFiles, FindsTheTopLevelFilesInAnyCase) {
  RealSystem system;
  TempDir dir;
  write_file(dir.path + "/src/old/amateur_delim.txt", "the old copy\n");
  write_file(dir.path + "/src/AMATEUR_DELIM.TXT", "the list\n");
  write_file(dir.path + "/src/Readme.txt", "read me\n");
  struct Source {
    const char* name;
    std::string path;
    std::string label;  // of the list
  };
  std::vector<Source> sources = {
      {"directory", dir.path + "/src", dir.path + "/src/AMATEUR_DELIM.TXT"}};
  if (zip_support()) {
    make_zip(dir.path + "/src", dir.path + "/list.zip",
             {"old/amateur_delim.txt", "AMATEUR_DELIM.TXT", "Readme.txt"});
    sources.push_back({"zip", dir.path + "/list.zip", "list.zip:AMATEUR_DELIM.TXT"});
  }
  for (const Source& source : sources) {
    SCOPED_TRACE(source.name);
    NamedFiles files;
    std::string error;
    ASSERT_TRUE(files.open(system, source.path, {"readme.TXT", "amateur_delim.txt"}, &error)) << error;
    // As the system writes a path (on Windows with '\\' before the name).
    EXPECT_EQ(std::filesystem::path(files.label(1)), std::filesystem::path(source.label));
    EXPECT_EQ(first_line(files, 1), "the list");
    EXPECT_EQ(first_line(files, 0), "read me");
    EXPECT_EQ(first_line(files, 1), "the list");  // each stream from the start
  }
}

// Every source the files cannot be taken from, with the message that says
// why.
TEST(NamedFiles, RefusesWhatIsNotClear) {
  RealSystem system;
  TempDir dir;
  const std::string d = dir.path;
  write_file(d + "/twice/HD.dat", "HD|1\n");
  write_file(d + "/twice/hd.DAT", "HD|2\n");
  write_file(d + "/twice/EN.dat", "EN|1\n");
  write_file(d + "/folder/EN.dat", "EN|1\n");
  std::filesystem::create_directories(d + "/folder/HD.dat");
  write_file(d + "/folder/HD.dat/inside", "x\n");
  write_file(d + "/short/HD.dat", "HD|1\n");
  write_file(d + "/text.txt", "not a zip\n");
  write_file(d + "/cut.zip", std::string("PK\3\4") + std::string(40, '\0'));
  struct Case {
    const char* name;
    std::string path;
    std::vector<std::string> messages;  // each in the error
  };
  std::vector<Case> cases = {
      {"directory: the name taken by a directory", d + "/folder",
       {d + "/folder: HD.dat in the directory is not a file"}},
      {"directory: a name missing", d + "/short",
       {d + "/short: no EN.dat in the directory (HD.dat and EN.dat are needed"}},
      {"not a zip file", d + "/text.txt", {d + "/text.txt: not a zip file"}},
      {"nothing there", d + "/absent", {d + "/absent: does not exist"}},
      {"a damaged zip", d + "/cut.zip", {d + "/cut.zip: "}},
  };
  // Windows keeps its devices out of the file system's directories (NUL is
  // a name reserved in every one of them).
  if (!testing::host_is_windows()) {
    cases.push_back({"a device", "/dev/null", {"/dev/null: neither a directory nor a zip file"}});
  }
  // Two names that differ only in case cannot stand in one Windows
  // directory: the second write above went to the first file.
  if (!testing::host_is_windows()) {
    cases.push_back({"directory: two names differing in case", d + "/twice",
                     {d + "/twice: the directory holds ", "HD.dat", "hd.DAT",
                      ", which differ only in case, so it is not clear which one to read"}});
  }
  if (zip_support()) {
    // The second name from a directory of its own, added to the zip:
    // Windows cannot hold the two in one.
    write_file(d + "/other case/hd.DAT", "HD|2|\r\n");
    make_zip(d + "/twice", d + "/twice.zip", {"HD.dat", "EN.dat"});
    const testing::RunResult added = build_machine::run(
        "/usr/bin/zip", {"-q", "-X", build_machine::path(d + "/twice.zip"), "hd.DAT"},
        d + "/other case");
    ASSERT_EQ(added.status, 0) << added.err;
    make_zip(d + "/folder", d + "/folder.zip", {"HD.dat", "EN.dat"});
    make_zip(d + "/short", d + "/short.zip", {"HD.dat"});
    cases.push_back({"zip: two names differing in case", d + "/twice.zip",
                     {d + "/twice.zip: the zip holds HD.dat and hd.DAT, which differ only in "
                          "case, so it is not clear which one to read"}});
    cases.push_back({"zip: the name taken by a directory", d + "/folder.zip",
                     {d + "/folder.zip: HD.dat/ in the zip is a directory, not a file"}});
    cases.push_back({"zip: a name missing", d + "/short.zip",
                     {d + "/short.zip: no EN.dat in the zip"}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NamedFiles files;
    std::string error;
    EXPECT_FALSE(files.open(system, c.path, {"HD.dat", "EN.dat"}, &error));
    for (const std::string& message : c.messages) {
      EXPECT_NE(error.find(message), std::string::npos) << "missing \"" << message << "\" in "
                                                        << error;
    }
  }
}

}  // namespace
}  // namespace talven::tools
