#include "book/outcome.h"

#include <iterator>

namespace talven::tools {

void ListedLines::add(const std::string& file, int64_t line, const std::string& why) {
  ++count;
  if (listed.size() < kListed) listed.push_back(file + ":" + std::to_string(line) + ": " + why);
}

void Outcome::add_write(Outcome&& other) {
  refusals.insert(refusals.end(), std::make_move_iterator(other.refusals.begin()),
                  std::make_move_iterator(other.refusals.end()));
  failures.insert(failures.end(), std::make_move_iterator(other.failures.begin()),
                  std::make_move_iterator(other.failures.end()));
  written = std::move(other.written);
  block_size = other.block_size;
  entry_count = other.entry_count;
  notes = std::move(other.notes);
  left_changes = left_changes || other.left_changes;
}

}  // namespace talven::tools
