// What the tool says that differs from one system to the other, as data
// in one place: the words of each system stand in words_posix.cc and
// words_windows.cc, and the rooms that say them take them from here.
#ifndef TALVEN_TOOLS_SYSTEM_WORDS_H_
#define TALVEN_TOOLS_SYSTEM_WORDS_H_

namespace talven::tools {

// How a command printed for the user to paste quotes a word.
enum class Quoting {
  kPosixShell,  // single quotes, "'" as "'\''"
  kWindows,     // double quotes, which cmd and PowerShell both take
};

struct SystemWords {
  // io: what to do without zip support, one sentence for an error message.
  const char* zip_hint;
  // setup: "" where the daily update runs as the tool sets it up (systemd's
  // user timers or cron, or a task of the system's scheduler); otherwise
  // why not and what to do instead, with "%t" for the tool and "%r" for the
  // installation.
  const char* no_daily_runs;
  // setup: how the commands printed to paste quote their words, and who
  // reads them ("the shell").
  Quoting quoting;
  const char* quoted_for;
  // setup: the words before a command that runs in the directory "%r"
  // ("cd %r && ").
  const char* in_directory;
  // setup: a shorter name for a ROOT too long for the configuration, "%r"
  // standing for ROOT: "a link to this one (ln -s %r /srv/calls, ...)".
  const char* shorter_root;
  // cli: init's help on the user's default configuration, and on where the
  // program looks for its configuration (whole paragraphs, wrapped).
  const char* init_default_help;
  const char* init_search_help;
  // system: the words for a file that another program holds open so that
  // it cannot be replaced or removed (errno kErrorInUse), where the
  // system's strerror has none of its own; "" for strerror's.
  const char* in_use;
};

// This system's words.
const SystemWords& system_words();

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_SYSTEM_WORDS_H_
