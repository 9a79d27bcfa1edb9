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

#include <string>
#include <vector>

namespace talven::tools {

// The name of the configuration file: the program's own name, "talven",
// with ".CFG".  A run started in ROOT finds it there unless a talven.CFG
// stands beside the program, which wins.
inline constexpr const char* kConfigFileName = "talven.CFG";
inline constexpr const char* kStationFileName = "STATION.DAT";

// The station's own texts hold at most 80 characters.
constexpr size_t kStationTextWidth = 80;

struct InitRequest {
  std::string root;       // the installation's directory, made if missing
  std::string own_call;   // letters and digits; written in capitals
  std::string text_c;     // printed by $c (the sample's heading: a place)
  std::string text_v;     // printed by $V (the sample's: a note on the data)
  std::string message_source;  // the message file copied into ROOT
};

struct InitResult {
  std::string root;  // ROOT as an absolute path, as the files name it
  // Why nothing was written: the request cannot make an installation the
  // program reads (a bad call or text, a path that the configuration or
  // station file cannot hold, ROOT not a directory, no message file to
  // copy).  Each says what to do instead.
  std::vector<std::string> refusals;
  std::vector<std::string> written;  // the paths written, in order
  std::vector<std::string> kept;     // the paths of the files kept
  // What could not be done once writing began: a write failed, or a file
  // is missing that is made only together with one that is kept (the US
  // book and its index, the two WP files).  The configuration file is then
  // not written.
  std::vector<std::string> failures;
  bool ok() const { return refusals.empty() && failures.empty(); }
};

// Lays out the installation of `request`, as above.  ROOT is made absolute
// (from the current directory) without resolving links, and every path is
// written below it as it then reads.
InitResult init_installation(const InitRequest& request);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_SETUP_INIT_H_
