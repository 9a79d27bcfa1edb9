/*
 * Keeps temporaries' paths in fixed slots whose kind says whether the path counts: tracking fills
 * the first free slot, untracking frees those that match, and removal walks the table and frees
 * none.
 */
#include "system/interrupts.h"

#include <csignal>
#include <cstring>
#include <string>

namespace talven::tools {

namespace {

char g_tracked[kMaxTracked][kMaxTrackedPath];
volatile sig_atomic_t g_tracked_kind[kMaxTracked];  // 0 free, 1 file, 2 directory

}  // namespace

// The handlers are the system's (interrupts_posix.cc, interrupts_windows.cc).

void remove_tracked_temporaries() {
  for (int kind = 1; kind <= 2; ++kind) {
    for (int i = 0; i < kMaxTracked; ++i) {
      if (g_tracked_kind[i] != kind) continue;
      remove_tracked_entry(g_tracked[i], kind == 2);
    }
  }
}

void track_temporary(const std::string& path, Temporary kind) {
  // A path of 4095 bytes still fits with its closing zero.
  if (path.size() >= kMaxTrackedPath) return;
  for (int i = 0; i < kMaxTracked; ++i) {
    if (g_tracked_kind[i] == 0) {
      std::memcpy(g_tracked[i], path.c_str(), path.size() + 1);
      // Written after the path, so a handler running during the copy finds the slot free.
      g_tracked_kind[i] = kind == Temporary::kFile ? 1 : 2;
      return;
    }
  }
}

void untrack_temporary(const std::string& path) {
  for (int i = 0; i < kMaxTracked; ++i) {
    if (g_tracked_kind[i] != 0 && path == g_tracked[i]) g_tracked_kind[i] = 0;
  }
}

}  // namespace talven::tools
