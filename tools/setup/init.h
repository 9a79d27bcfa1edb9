// Laying out a new installation: `talven-book init`.
//
// An installation is a directory ROOT holding everything a run of the
// program opens: talven.CFG (values 1 to 3: ROOT/STATION.DAT, ROOT/ and
// ROOT/MESSAGES.TXT, all absolute), STATION.DAT (the own call on counted
// line 0, the $c text on line 3, ROOT as the WP home on line 4, the $V
// text on line 10, unused lines filled in), the message file, the four
// books with the US block index, and the WP files.  `init_installation`
// writes whatever of these is missing and never replaces a file that is
// there: a name is taken as there when the program would open something
// by it (names are matched without regard to case).  The books and the WP
// files are written empty, by the same builders as every other book; the
// configuration file is written last, so a run finds either no
// installation or a whole one.
#ifndef TALVEN_TOOLS_SETUP_INIT_H_
#define TALVEN_TOOLS_SETUP_INIT_H_

#include <optional>
#include <string>
#include <vector>

#include "setup/default_config.h"

namespace talven::tools {

// The name of the configuration file: the program's own name, "talven",
// with ".CFG".  A run started in ROOT finds it there unless a talven.CFG
// stands beside the program, which wins.
inline constexpr const char* kConfigFileName = "talven.CFG";
inline constexpr const char* kStationFileName = "STATION.DAT";
// The own call the Debian package writes until it is told the station's;
// `check --config` warns of it.
inline constexpr const char* kPlaceholderCall = "NOCALL";

// The station's own texts hold at most 80 characters.
constexpr size_t kStationTextWidth = 80;

struct InitRequest {
  std::string root;  // the installation's directory, made if missing
  // Letters and digits, written in capitals.  Needed for a station file
  // that is not there; with `repair`, the kept station file's when not
  // given.
  std::optional<std::string> own_call;
  // Printed by $c (the default heading: a place) and by $V (the next line);
  // empty when not given, or with `repair` the kept station file's.
  std::optional<std::string> text_c;
  std::optional<std::string> text_v;
  // The message file copied into ROOT; "" for the one built into the tool
  // (setup/message_file.h).  Without a text of $c, ", $c" is left out of
  // the copy's heading ("... at $O, $c" in the default one), so that the
  // heading does not end in ", ".
  std::string message_source;
  // Rewrite the configuration and station files where they name another
  // place than ROOT (an installation that was moved or copied), keeping
  // the station's call and texts unless others are given.
  bool repair = false;
  // The user's default configuration file (setup/default_config.h), ""
  // for none, and what to do with it once the installation is complete.
  std::string user_default;
  DefaultWish default_wish = DefaultWish::kIfNone;
};

struct InitResult {
  std::string root;  // ROOT as an absolute path, as the files name it
  std::string config;  // ROOT's configuration file, as it is named there
  std::string own_call;  // the call the station file there gives
  // Why nothing was written: the request cannot make an installation the
  // program reads (a bad call or text, a path that the configuration or
  // station file cannot hold, ROOT not a directory, no message file to
  // copy, no call for a new station file).  Each says what to do instead.
  std::vector<std::string> refusals;
  std::vector<std::string> written;  // the paths written, in order
  std::vector<std::string> kept;     // the paths of the files kept as they were
  // Where the configuration or station file there names another place
  // than ROOT: one line each, "PATH: value N, what, is "VALUE", not
  // EXPECTED".  Without `repair` they are left so, and init fails.
  std::vector<std::string> elsewhere;
  // The directory the configuration's book root names, when that is
  // another place than ROOT (where the installation was moved from); ""
  // otherwise.
  std::string moved_from;
  std::vector<std::string> repaired;  // the files rewritten by `repair` (not in `kept`)
  // What could not be done once writing began: a write failed, or a file
  // is missing that is made only together with one that is kept (the US
  // book and its index, the two WP files).  The configuration file is then
  // not written.
  std::vector<std::string> failures;
  // Whether the message file's heading was copied without ", $c"
  // (nothing of it was there, or it is kept).
  bool heading_without_text_c = false;
  DefaultConfig user_default;  // kLeft unless the installation is complete
  bool ok() const {
    return refusals.empty() && failures.empty() &&
           (elsewhere.empty() || !repaired.empty()) &&
           user_default.state != DefaultConfig::State::kFailed;
  }
};

// Lays out the installation of `request`, as above.  ROOT is made absolute
// (from the current directory) without resolving links, and every path is
// written below it as it then reads.
InitResult init_installation(System& system, const InitRequest& request);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_SETUP_INIT_H_
