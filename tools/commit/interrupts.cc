#include "commit/interrupts.h"

#include <unistd.h>

#include <csignal>
#include <cstring>

namespace talven::tools {

namespace {

char g_tracked[kMaxTracked][kMaxTrackedPath];
volatile sig_atomic_t g_tracked_kind[kMaxTracked];  // 0 free, 1 file, 2 directory

void on_interrupt(int signal_number) {
  for (int kind = 1; kind <= 2; ++kind) {
    for (int i = 0; i < kMaxTracked; ++i) {
      if (g_tracked_kind[i] != kind) continue;
      if (kind == 1) unlink(g_tracked[i]);
      if (kind == 2) rmdir(g_tracked[i]);
    }
  }
  std::signal(signal_number, SIG_DFL);
  raise(signal_number);
}

}  // namespace

void install_interrupt_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int s : {SIGINT, SIGTERM, SIGHUP}) {
    if (std::signal(s, on_interrupt) == SIG_IGN) std::signal(s, SIG_IGN);
  }
}

void track_temporary(const std::string& path, Temporary kind) {
  if (path.size() >= kMaxTrackedPath) return;
  for (int i = 0; i < kMaxTracked; ++i) {
    if (g_tracked_kind[i] == 0) {
      std::memcpy(g_tracked[i], path.c_str(), path.size() + 1);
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
