// The record of paths and station texts of one run.
//
// The configuration file fills the paths, the station file the own call,
// the WP home and the station texts; from the heading on, the record is
// only read.  Texts have no length limit here: the files are read in
// pieces of fixed size, but no value is cut to a field width.
#ifndef TALVEN_SETTINGS_SETTINGS_H_
#define TALVEN_SETTINGS_SETTINGS_H_

#include <cstdint>
#include <string>

#include "settings/message_layout.h"

namespace talven {

struct Settings {
  std::string config_path;   // path by which the configuration file opened
  std::string station_path;  // configuration value 1
  std::string book_root;     // configuration value 2, put before book paths
  std::string wp_home;       // station line 4: the WP directory lies below it
  StationTexts texts;        // station lines 0, 3 and 10: what $ codes print
  int8_t message_set = 0;    // selects the message file; no file sets it
};

}  // namespace talven

#endif  // TALVEN_SETTINGS_SETTINGS_H_
