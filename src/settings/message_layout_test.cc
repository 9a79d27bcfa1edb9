// The one walk over the message file's pieces: how it numbers blocks and
// lines, which the display prints by and the book tool checks by.
#include "settings/message_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/installation.h"

namespace talven {
namespace {

// "S" for a separator, "B.L" for an ordinary piece of block B and line L,
// with '+' where it begins its block.
std::vector<std::string> walked(TextFile& file, int stop_after = 1000) {
  std::vector<std::string> seen;
  walk_message_file(file, [&](const MessagePiece& piece) {
    seen.push_back(piece.separator ? "S" + std::to_string(piece.block)
                                   : std::to_string(piece.block) + "." +
                                         std::to_string(piece.line) +
                                         (piece.starts_block ? "+" : ""));
    return static_cast<int>(seen.size()) < stop_after;
  });
  return seen;
}

TEST(MessageLayout, BlocksAndLinesAreNumberedAcrossTheFile) {
  testing::TempDir dir;
  const std::string path = dir.path + "/MSG";
  const struct {
    std::string text;
    std::vector<std::string> pieces;
  } cases[] = {
      {"", {}},
      // Separators begin with '#' or ';' only; an empty line is ordinary.
      {"#\n;\none\n\ntwo\n#\n # three\n", {"S0", "S0", "1.1+", "1.2", "1.3", "S1", "2.4+"}},
      // A line of more than 255 bytes is two pieces; the second, beginning
      // with '#', is a separator.
      {std::string(255, 'a') + "#b\nc\n", {"1.1+", "S1", "2.2+"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    testing::write_file(path, c.text);
    TextFile file;
    ASSERT_TRUE(file.open(path));
    EXPECT_EQ(walked(file), c.pieces);
    // Each walk starts from the top, and stops where it is told to.
    EXPECT_EQ(walked(file), c.pieces);
    if (c.pieces.size() > 1) {
      EXPECT_EQ(walked(file, 1), std::vector<std::string>{c.pieces.front()});
    }
  }
}

}  // namespace
}  // namespace talven
