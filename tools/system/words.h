// What the tool says that differs from one system to the other, as data
// in one place: the words of each system stand in words_posix.cc and
// words_windows.cc, and the rooms that say them take them from here.
#ifndef TALVEN_TOOLS_SYSTEM_WORDS_H_
#define TALVEN_TOOLS_SYSTEM_WORDS_H_

namespace talven::tools {

struct SystemWords {
  // io: what to do without zip support, one sentence for an error message.
  const char* zip_hint;
  // setup: "" where the daily update runs as the tool sets it up (systemd's
  // user timers or cron); otherwise why not and what to do instead, with
  // "%t" for the tool and "%r" for the installation.
  const char* no_daily_runs;
};

// This system's words.
const SystemWords& system_words();

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_SYSTEM_WORDS_H_
