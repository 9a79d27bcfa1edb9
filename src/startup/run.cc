#include "startup/run.h"

#include <cstdio>
#include <string>

#include "messages/messages.h"
#include "platform/self_path.h"
#include "search/book_search.h"
#include "search/call_key.h"
#include "startup/config.h"
#include "startup/settings.h"
#include "startup/station.h"

namespace talven {

void end_run(int status) {
  std::fflush(stdout);
  throw RunEnded{status};
}

void print_usage_banner() {
  std::fputs("\n", stdout);
  std::printf("TALVEN.EXE Version %s - callbook lookup\n", kVersion);
  std::fputs("\nIncorrect usage, please see doc file.\n", stdout);
  std::fputs("\n", stdout);
}

void reset_run_state() {
  g_settings = Settings();
  close_messages();
  reset_search_state();
}

int run_program(int argc, char** argv) {
  try {
    reset_run_state();
    // The call is the fifth argument; with fewer there is nothing to look
    // up, and the banner is all a run can usefully give.
    if (argc < 6) {
      print_usage_banner();
      end_run(kStatusUsage);
    }
    open_configuration(program_path(argv[0]));
    open_message_file();
    load_station_file();
    show_block(10);
    // lookup_call upper-cases the call in place before choosing its book.
    std::string call = argv[5];
    lookup_call(call);
    end_run(kStatusOk);
  } catch (const RunEnded& ended) {
    return ended.status;
  }
}

}  // namespace talven
