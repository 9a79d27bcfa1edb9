#include "io/progress.h"

#include <cstdio>

namespace talven::tools {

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

}  // namespace talven::tools
