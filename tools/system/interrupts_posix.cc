/*
 * Ends the process by raising the signal again after the clean-up, and postpones signals by
 * blocking them: a hold keeps the former mask, and its destructor puts that mask back.
 */
#include "system/interrupts.h"

#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <string>

namespace talven::tools {

namespace {

void on_interrupt(int signal_number) {
  remove_tracked_temporaries();
  // With the default restored first, the raise ends the process by this signal instead of running
  // the handler again.
  std::signal(signal_number, SIG_DFL);
  raise(signal_number);
}

}  // namespace

void remove_tracked_entry(const char* path, bool directory) { (directory ? rmdir : unlink)(path); }

void install_interrupt_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    // The former handling is known only once replaced, so an ignored signal is set back here.
    if (std::signal(s, on_interrupt) == SIG_IGN) std::signal(s, SIG_IGN);
  }
}

namespace {

constexpr int kHeldOff[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGALRM, SIGUSR1,
                            SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ};

sigset_t held_off() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kHeldOff) sigaddset(&set, s);
  return set;
}

}  // namespace

struct InterruptsHeld::Mask {
  sigset_t before;
};

InterruptsHeld::InterruptsHeld() : saved_(std::make_unique<Mask>()) {
  const sigset_t set = held_off();
  sigprocmask(SIG_BLOCK, &set, &saved_->before);
}

InterruptsHeld::~InterruptsHeld() {
  // Putting the old mask back, not unblocking the list, keeps signals blocked that were so before,
  // as in a hold within a hold.
  sigprocmask(SIG_SETMASK, &saved_->before, nullptr);
}

int InterruptsHeld::pending() const {
  sigset_t waiting;
  if (sigpending(&waiting) != 0) return 0;
  for (int s : kHeldOff) {
    // Signals blocked before the hold are passed over, as its end will not release them; when
    // SIGTERM and SIGINT both wait, SIGINT is returned, being earlier in the list.
    if (sigismember(&waiting, s) == 1 && sigismember(&saved_->before, s) != 1) return s;
  }
  return 0;
}

std::string signal_name(int signal_number) {
  switch (signal_number) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    case SIGALRM: return "SIGALRM";
    case SIGUSR1: return "SIGUSR1";
    case SIGUSR2: return "SIGUSR2";
    case SIGVTALRM: return "SIGVTALRM";
    case SIGPROF: return "SIGPROF";
    case SIGXCPU: return "SIGXCPU";
    case SIGXFSZ: return "SIGXFSZ";
  }
  return "signal " + std::to_string(signal_number);
}

}  // namespace talven::tools
