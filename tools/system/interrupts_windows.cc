#include "system/interrupts.h"

#include <direct.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

namespace talven::tools {

namespace {

// Taken by a write while it switches its files in, and by the handler of
// a console event before it removes the temporaries: so an event that
// comes meanwhile waits for the write (the handler runs on a thread of
// its own that the system starts for the event).
struct HoldOff {
  CRITICAL_SECTION section;
  HoldOff() { InitializeCriticalSection(&section); }
};

HoldOff& hold_off() {
  static HoldOff hold;
  return hold;
}

// The first console event that came, plus one; 0 for none.
std::atomic<int> g_event_came{0};

BOOL WINAPI on_console_event(DWORD event) {
  int none = 0;
  g_event_came.compare_exchange_strong(none, static_cast<int>(event) + 1);
  EnterCriticalSection(&hold_off().section);
  remove_tracked_temporaries();
  const bool break_key = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  ExitProcess(break_key ? 130 : 1);
  return TRUE;
}

}  // namespace

void remove_tracked_entry(const char* path, bool directory) {
  (directory ? _rmdir : _unlink)(path);
}

void install_interrupt_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  hold_off();
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

// Nothing of the system's is saved: the section is taken and given back.
struct InterruptsHeld::Mask {};

InterruptsHeld::InterruptsHeld() { EnterCriticalSection(&hold_off().section); }

InterruptsHeld::~InterruptsHeld() { LeaveCriticalSection(&hold_off().section); }

int InterruptsHeld::pending() const { return g_event_came.load(); }

std::string signal_name(int signal_number) {
  switch (signal_number - 1) {
    case CTRL_C_EVENT: return "Ctrl-C";
    case CTRL_BREAK_EVENT: return "Ctrl-Break";
    case CTRL_CLOSE_EVENT: return "the console's closing";
    case CTRL_LOGOFF_EVENT: return "the user's logoff";
    case CTRL_SHUTDOWN_EVENT: return "the system's shutdown";
  }
  return "console event " + std::to_string(signal_number - 1);
}

}  // namespace talven::tools
