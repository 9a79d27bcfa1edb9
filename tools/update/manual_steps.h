// The commands that download and import by hand what `update` would, for
// a talven-book built without libcurl: the shell's (wget, find).  Only a
// POSIX build can lack it; on Windows the system's WinHTTP downloads.
#ifndef TALVEN_TOOLS_UPDATE_MANUAL_STEPS_H_
#define TALVEN_TOOLS_UPDATE_MANUAL_STEPS_H_

#include <string>
#include <vector>

namespace talven::tools {

struct ManualDownloads {
  std::string root;        // the installation, without a trailing separator
  std::string weekly_url;  // the full dump
  std::vector<std::string> daily_urls;  // the seven daily files
  std::string canada_url;  // Canada's list; empty when it is not imported
  std::string canada_name; // its file name
  std::string import_options;  // after each import's ROOT: "" or
                               // " --text-encoding NAME"
};

// The steps: make ROOT/cache and go there, download every file keeping the
// server's dates, import the weekly file and, oldest first, the daily
// files newer than it, then (when asked for) download and import Canada's
// list; each command on a line of its own after two spaces, in the
// system's words (system/words.h).
std::string manual_steps(const ManualDownloads& downloads);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_UPDATE_MANUAL_STEPS_H_
