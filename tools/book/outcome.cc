#include "book/outcome.h"

#include <iterator>

#include "base/text.h"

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

void add_text_summary(Outcome& outcome, TextEncoding encoding, const TextTally& tally) {
  if (encoding == TextEncoding::kUtf8) return;
  outcome.counts.push_back({"characters the book's encoding lacks, as ASCII", tally.as_ascii});
  outcome.counts.push_back({"characters the book's encoding lacks, as ?", tally.as_question});
  outcome.remarks.push_back(std::string("book text in ") + text_encoding_name(encoding));
}

void LineRefusals::refuse(Refusal::Kind kind, std::string message, Override override) {
  if (refused_++ < kListed) outcome_.refuse(kind, std::move(message), override);
}

void LineRefusals::count_unlisted() {
  if (refused_ <= kListed) return;
  outcome_.refuse(Refusal::Kind::kRecord,
                  what_ + ": " + with_commas(refused_ - kListed) + " more refusals not listed");
  refused_ = kListed;
}

}  // namespace talven::tools
