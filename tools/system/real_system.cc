#include "system/real_system.h"

#include "system/interrupts.h"

namespace talven::tools {

// The process's signal handlers and the table of tracked temporaries are
// the one piece of state no object owns (system/interrupts.h): the real
// system hands them on.

namespace {

class HeldOff final : public InterruptsHold {
 public:
  int pending() const override { return held_.pending(); }

 private:
  InterruptsHeld held_;
};

}  // namespace

void RealSystem::install_interrupt_handlers() { talven::tools::install_interrupt_handlers(); }

void RealSystem::track_temporary(const std::string& path, Temporary kind) {
  talven::tools::track_temporary(path, kind);
}

void RealSystem::untrack_temporary(const std::string& path) {
  talven::tools::untrack_temporary(path);
}

std::unique_ptr<InterruptsHold> RealSystem::hold_interrupts() {
  return std::make_unique<HeldOff>();
}

std::string RealSystem::signal_name(int signal_number) {
  return talven::tools::signal_name(signal_number);
}

}  // namespace talven::tools
