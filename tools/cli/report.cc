#include "cli/report.h"

#include <cstdio>

#include "base/text.h"

namespace talven::tools {

namespace {

// The lines an import skipped: "WHAT: FILE:LINE: why" for each listed,
// then "WHAT: N more NOUN not listed" when some were not.
void print_skipped(const Outcome& outcome) {
  const ListedLines& skipped = outcome.skipped;
  for (const std::string& message : skipped.listed) {
    std::fprintf(stderr, "%s: %s\n", outcome.skipped_what, message.c_str());
  }
  const int64_t unlisted = skipped.count - static_cast<int64_t>(skipped.listed.size());
  if (unlisted > 0) {
    std::fprintf(stderr, "%s: %s more %s not listed\n", outcome.skipped_what,
                 with_commas(unlisted).c_str(), outcome.skipped_noun);
  }
}

}  // namespace

std::string way_past(Override override, const std::string& update_command) {
  switch (override) {
    case Override::kAllowShrink:
      return update_command.empty()
                 ? " (--allow-shrink replaces the book all the same, for records that were "
                   "really removed)"
                 : "; " + update_command +
                       " --allow-shrink replaces the book all the same, for records that "
                       "were really removed";
    case Override::kAllowDuplicates:
      return update_command.empty() ? " (--allow-duplicates keeps both, the first given first)"
                                    : "";
    case Override::kNone: break;
  }
  return "";
}

void print_outcome(const Outcome& outcome, const ReportStyle& style) {
  if (!outcome.counts.empty()) {
    std::fprintf(stderr, "talven-book %s:\n", style.table);
    for (const CountRow& row : outcome.counts) {
      std::fprintf(stderr, "  %-52s %12s\n", row.label, with_commas(row.count).c_str());
    }
    for (const std::string& remark : outcome.remarks) std::fprintf(stderr, "%s\n", remark.c_str());
    print_skipped(outcome);
  }
  for (const Refusal& refusal : outcome.refusals) {
    const std::string text = refusal.message + way_past(refusal.override, style.update_command);
    if (refusal.kind == Refusal::Kind::kSource || refusal.kind == Refusal::Kind::kRoot) {
      std::fprintf(stderr, "talven-book %s: %s\n", style.subcommand, text.c_str());
    } else {
      std::fprintf(stderr, "%s\n", text.c_str());
    }
  }
  for (const std::string& failure : outcome.failures) {
    std::fprintf(stderr, "%s\n", failure.c_str());
  }
  if (!outcome.ok()) {
    if (outcome.left_changes) {
      std::fprintf(stderr, "talven-book %s: not every switch could be put back; what stays in "
                   "place is said above\n", style.subcommand);
    } else if (*style.closing != '\0') {
      std::fprintf(stderr, "talven-book %s: %s\n", style.subcommand, style.closing);
    }
    return;
  }
  for (const std::string& path : outcome.written) {
    std::printf("wrote %s\n", path.c_str());
  }
  if (outcome.block_size > 0) {
    std::printf("block size %lld, %lld index entries\n",
                static_cast<long long>(outcome.block_size),
                static_cast<long long>(outcome.entry_count));
  }
  for (const std::string& note : outcome.notes) std::printf("note: %s\n", note.c_str());
}

}  // namespace talven::tools
