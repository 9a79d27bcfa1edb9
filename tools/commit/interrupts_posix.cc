#include "commit/interrupts.h"

#include <csignal>

namespace talven::tools {

namespace {

void on_interrupt(int signal_number) {
  remove_tracked_temporaries();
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

}  // namespace talven::tools
