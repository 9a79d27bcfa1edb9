#include "io/progress.h"

#include <unistd.h>

#include <cstdio>

#include "base/text.h"

namespace talven::tools {

bool stderr_is_terminal() { return isatty(STDERR_FILENO) == 1; }

void Progress::start(std::string new_label) {
  label = std::move(new_label);
  shown = -1;
}

void Progress::update(int64_t done, int64_t total) {
  if (!enabled || total <= 0) return;
  const int percent = static_cast<int>(done * 100 / total);
  if (percent == shown) return;
  shown = percent;
  std::fprintf(stderr, "\rtalven-book: %s %3d%%", label.c_str(), percent);
  std::fflush(stderr);
}

void Progress::finish() {
  if (enabled && shown >= 0) std::fputs("\n", stderr);
  shown = -1;
}

void print_count_row(const char* label, int64_t count) {
  std::fprintf(stderr, "  %-52s %12s\n", label, with_commas(count).c_str());
}

void ListedLines::add(const std::string& file, int64_t line, const std::string& why) {
  ++count;
  if (listed.size() < kListed) listed.push_back(file + ":" + std::to_string(line) + ": " + why);
}

void ListedLines::print(const char* prefix, const char* noun) const {
  for (const std::string& message : listed) {
    std::fprintf(stderr, "%s: %s\n", prefix, message.c_str());
  }
  const int64_t unlisted = count - static_cast<int64_t>(listed.size());
  if (unlisted > 0) {
    std::fprintf(stderr, "%s: %s more %s not listed\n", prefix, with_commas(unlisted).c_str(),
                 noun);
  }
}

}  // namespace talven::tools
