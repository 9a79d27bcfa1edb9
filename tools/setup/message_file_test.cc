// The message file check names what the program would print as nothing,
// and the default message file is found where it is installed.
#include "setup/message_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "platform/text_file.h"
#include "system/real_system.h"
#include "testing/installation.h"

namespace talven::tools {
namespace {

using talven::testing::TempDir;
using talven::testing::read_file;
using talven::testing::write_file;

std::vector<std::string> problems_of(const std::string& contents) {
  TempDir dir;
  write_file(dir.path + "/MSG.TXT", contents);
  TextFile file;
  EXPECT_TRUE(file.open(dir.path + "/MSG.TXT"));
  return message_file_problems(file);
}

const std::string kLines =
    "M1\nM2\nM3\nM4\nM5\nM6\nM7\nM8\nM9\nM10\nM11\nM12\n"
    "L13\nL14\nL15\nL16\nL17\nL18\n";
const std::string kBlocks2To9 = "#\nB2\n#\nB3\n#\nB4\n#\nB5\n#\nB6\n#\nB7\n#\nB8\n#\nB9\n";

TEST(MessageFileProblems, NameEveryNumberInUseThatPrintsNothing) {
  struct Case {
    const char* name;
    std::string contents;
    std::vector<std::string> problems;
  } cases[] = {
      {"the sample", read_file(TALVEN_SOURCE_DIR "/sample/MESSAGES.TXT"), {}},
      {"the test markers", testing::kMarkerMessages, {}},
      {"cut after block 5 (no line feed at the end)",
       kLines + "#\nB2\n#\nB3\n#\nB4\n#\nB5",
       {"block 6 (printed before the call a cross-reference leads to) is "
        "missing: the file has 5 blocks",
        "block 8 (the notice of a damaged book or index) is missing: the file "
        "has 5 blocks",
        "block 10 (the heading) is missing: the file has 5 blocks"}},
      {"an empty heading and a label that is only a comment",
       "M1\nM2\n  ;March\nM4\nM5\nM6\nM7\nM8\nM9\nM10\nM11\nM12\n"
       "L13\nL14\nL15\nL16\nL17\nL18\n" + kBlocks2To9 + "#\n \t\n\n",
       {"message line 3 (the name of month 3) is empty",
        "block 10 (the heading) is empty"}},
      {"a separator among the first 18 lines",
       "M1\nM2\nM3\nM4\nM5\nM6\nM7\nM8\nM9\nM10\nM11\nM12\n;\n"
       "L13\nL14\nL15\nL16\nL17\nL18\n" + kBlocks2To9 + "#\nHEAD\n",
       {"block 2 (which closes every failure notice) holds message line 13 "
        "(the label of the first date, also printed for a day past the "
        "year's end): message lines 1 to 18 belong together in block 1, "
        "before the first separator line"}},
      {"a line too few before the first separator",
       "M1\nM2\nM3\nM4\nM5\nM6\nM7\nM8\nM9\nM10\nM11\nM12\n"
       "L13\nL14\nL15\nL16\nL17\n" + kBlocks2To9 + "#\nHEAD\n",
       {"block 2 (which closes every failure notice) holds message line 18 "
        "(the label of the WP text): message lines 1 to 18 belong together "
        "in block 1, before the first separator line"}},
      {"seventeen lines and no blocks",
       "M1\nM2\nM3\nM4\nM5\nM6\nM7\nM8\nM9\nM10\nM11\nM12\n"
       "L13\nL14\nL15\nL16\nL17\n",
       {"message line 18 (the label of the WP text) is missing: the file has "
        "17 message lines",
        "block 2 (which closes every failure notice) is missing: the file has "
        "1 block",
        "block 4 (printed after the path of a file that cannot be opened) is "
        "missing: the file has 1 block",
        "block 5 (the notice of a call not found) is missing: the file has 1 "
        "block",
        "block 6 (printed before the call a cross-reference leads to) is "
        "missing: the file has 1 block",
        "block 8 (the notice of a damaged book or index) is missing: the file "
        "has 1 block",
        "block 10 (the heading) is missing: the file has 1 block"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(problems_of(c.contents), c.problems);
  }
}

// Paths as the system writes them: compared as paths, so that Windows'
// backslashes match.
TEST(DefaultMessageFile, IsBesideTheToolThenUnderShareThenBuiltIn) {
  using std::filesystem::path;
  const std::vector<std::string> places = default_message_places("/opt/radio/bin/talven-book");
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(path(places[0]), path("/opt/radio/bin/MESSAGES.TXT"));
  EXPECT_EQ(path(places[1]), path("/opt/radio/share/talven/MESSAGES.TXT"));
  // The build tree keeps the sample's message file under share for its
  // tool, and the tool holds the same bytes.
  RealSystem system;
  const std::string tool = TALVEN_BUILD_DIR "/tools/talven-book";
  const std::string installed = installed_message_file(system, tool);
  EXPECT_EQ(path(installed), path(TALVEN_BUILD_DIR "/share/talven/MESSAGES.TXT"));
  EXPECT_EQ(default_message_hint(system, tool), "the default one is " + installed);
  const std::string sample = read_file(TALVEN_SOURCE_DIR "/sample/MESSAGES.TXT");
  EXPECT_EQ(read_file(installed), sample);
  EXPECT_EQ(std::string(built_in_message_text()), sample);
  // A tool copied alone has none on the disk; the one beside it wins.
  TempDir dir;
  EXPECT_EQ(installed_message_file(system, dir.path + "/talven-book"), "");
  EXPECT_NE(default_message_hint(system, dir.path + "/talven-book").find("talven-book init"),
            std::string::npos);
  write_file(dir.path + "/MESSAGES.TXT", "mine\n");
  EXPECT_EQ(path(installed_message_file(system, dir.path + "/talven-book")),
            path(dir.path + "/MESSAGES.TXT"));
}

}  // namespace
}  // namespace talven::tools
