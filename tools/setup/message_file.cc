#include "setup/message_file.h"

#include <map>

#include "base/comment.h"
#include "platform/path.h"
#include "settings/message_layout.h"
#include "system/paths.h"

namespace talven::tools {

namespace {

struct Use {
  int number;
  const char* what;
};

int number_of(MessageBlock block) { return static_cast<int>(block); }
int number_of(MessageLine line) { return static_cast<int>(line); }

// The blocks the program prints, and what for.
const Use kBlocks[] = {
    {number_of(MessageBlock::kFailureEnd), "which closes every failure notice"},
    {number_of(MessageBlock::kCannotOpen),
     "printed after the path of a file that cannot be opened"},
    {number_of(MessageBlock::kNotFound), "the notice of a call not found"},
    {number_of(MessageBlock::kCrossReference),
     "printed before the call a cross-reference leads to"},
    {number_of(MessageBlock::kDamaged),
     "the notice of a damaged book or index"},
    {number_of(MessageBlock::kHeading), "the heading"},
};

// The message lines after the twelve month names.
const Use kLabels[] = {
    {number_of(MessageLine::kFirstDate),
     "the label of the first date, also printed for a day past the year's end"},
    {number_of(MessageLine::kSecondDate), "the label of the second date"},
    {number_of(MessageLine::kThirdDate), "the label of the third date"},
    {number_of(MessageLine::kField13), "the label of field 13"},
    {number_of(MessageLine::kField14), "the label of field 14"},
    {number_of(MessageLine::kWpText), "the label of the WP text"},
};
constexpr int kLastLineInUse = static_cast<int>(MessageLine::kWpText);

bool is_blank(std::string_view text) {
  return text.find_first_not_of(" \t\n") == std::string_view::npos;
}

std::string count_of(int n, const char* thing) {
  return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

// The message lines in use, by number, with what each is for.
std::map<int, std::string> lines_in_use() {
  std::map<int, std::string> lines;
  for (int month = 1; month <= kMonthLines; ++month) {
    lines[month] = "the name of month " + std::to_string(month);
  }
  for (const Use& label : kLabels) lines[label.number] = label.what;
  return lines;
}

}  // namespace

std::vector<std::string> default_message_places(const std::string& tool_path) {
  size_t slash = tool_path.size();
  while (slash > 0 && !is_host_separator(tool_path[slash - 1])) --slash;
  const std::string dir = slash == 0 ? "." : tool_path.substr(0, slash - 1);
  // The tool's path comes with its links resolved, so "DIR/.." is DIR's
  // parent and may be shortened as text.
  return {joined(dir, kMessageFileName),
          lexically_normal(dir + "/../" TALVEN_DATA_DIR "/" + kMessageFileName)};
}

std::string installed_message_file(System& system, const std::string& tool_path) {
  for (const std::string& place : default_message_places(tool_path)) {
    if (system.is_file(place)) return place;
  }
  return std::string();
}

std::string default_message_hint(System& system, const std::string& tool_path) {
  const std::string installed = installed_message_file(system, tool_path);
  if (!installed.empty()) return "the default one is " + installed;
  return "talven-book init writes the default one, which it holds, into an installation "
         "that has none";
}

std::vector<std::string> message_file_problems(TextFile& file) {
  // One walk numbers the ordinary pieces both ways, as the program's
  // show_block and show_line count them.
  struct Block {
    bool has_text = false;
    int first_line_in_use = 0;  // the first of lines 1 to 18 in it, or 0
  };
  std::map<int, Block> blocks;     // by number, only the ones in use
  std::map<int, bool> line_blank;  // by number, lines 1 to 18
  std::map<int, bool> printed;     // block numbers in use
  for (const Use& block : kBlocks) printed[block.number] = true;
  int block = 0;
  int line = 0;
  walk_message_file(file, [&](const MessagePiece& piece) {
    if (piece.separator) return true;
    block = piece.block;
    line = piece.line;
    if (printed.count(block) != 0) {
      Block& b = blocks[block];
      b.has_text = b.has_text || !is_blank(piece.text);
      if (line <= kLastLineInUse && b.first_line_in_use == 0) {
        b.first_line_in_use = line;
      }
    }
    if (line <= kLastLineInUse) line_blank[line] = is_blank(cut_comment(piece.text));
    return true;
  });

  const std::map<int, std::string> lines = lines_in_use();
  std::vector<std::string> problems;
  for (const auto& [number, what] : lines) {
    const std::string name =
        "message line " + std::to_string(number) + " (" + what + ")";
    if (number > line) {
      problems.push_back(name + " is missing: the file has " +
                         count_of(line, "message line"));
    } else if (line_blank.at(number)) {
      problems.push_back(name + " is empty");
    }
  }
  for (const Use& use : kBlocks) {
    const std::string name =
        "block " + std::to_string(use.number) + " (" + use.what + ")";
    if (use.number > block) {
      problems.push_back(name + " is missing: the file has " +
                         count_of(block, "block"));
      continue;
    }
    const Block& b = blocks.at(use.number);
    if (b.first_line_in_use != 0) {
      problems.push_back(
          name + " holds message line " + std::to_string(b.first_line_in_use) +
          " (" + lines.at(b.first_line_in_use) +
          "): message lines 1 to 18 belong together in block 1, before "
          "the first separator line");
    } else if (!b.has_text) {
      problems.push_back(name + " is empty");
    }
  }
  return problems;
}

std::string heading_without_text_c(const std::string& bytes, bool& changed) {
  changed = false;
  std::string out;
  int block = 0;
  bool in_block = false;
  size_t start = 0;
  // Each pass takes one line, with its line feed when it has one.
  while (start < bytes.size()) {
    const size_t feed = bytes.find('\n', start);
    const size_t end = feed == std::string::npos ? bytes.size() : feed + 1;
    std::string line = bytes.substr(start, end - start);
    start = end;
    if (is_separator(line.c_str())) {
      in_block = false;
    } else {
      if (!in_block) ++block;
      in_block = true;
      const size_t at = line.find(", $c");
      if (block == number_of(MessageBlock::kHeading) && at != std::string::npos) {
        line.erase(at, 4);
        changed = true;
      }
    }
    out += line;
  }
  return out;
}

}  // namespace talven::tools
