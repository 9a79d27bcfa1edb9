#include "commit/interrupts.h"

#include <windows.h>

namespace talven::tools {

namespace {

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI on_console_event(DWORD event) {
  remove_tracked_temporaries();
  const bool break_key = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
  ExitProcess(break_key ? 130 : 1);
  return TRUE;
}

}  // namespace

void install_interrupt_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

}  // namespace talven::tools
