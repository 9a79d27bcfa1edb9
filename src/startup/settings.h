// The run-wide record of paths and station texts.
//
// The configuration file fills the paths, the station file the own call and
// the station texts; from the heading on, the record is only read.  Texts
// have no length limit here: the files are read in pieces of fixed size, but
// no value is cut to a field width.
#ifndef TALVEN_STARTUP_SETTINGS_H_
#define TALVEN_STARTUP_SETTINGS_H_

#include <cstdint>
#include <string>

namespace talven {

struct Settings {
  std::string station_path;  // configuration value 1
  std::string book_root;     // configuration value 2, put before book paths
  std::string wp_home;       // station line 4: the WP directory lies below it
  std::string config_path;   // path by which the configuration file opened
  std::string text_c;        // station line 3, printed by $c
  std::string text_v;        // station line 10, printed by $V
  std::string own_call;      // station line 0, letters and digits, capitals
  std::string text_i;        // filled by no file; printed by $I
  std::string text_u;        // filled by no file; printed by $U
  int8_t message_set = 0;    // selects the message file; no file sets it
};

// The one record of the run.
extern Settings g_settings;

}  // namespace talven

#endif  // TALVEN_STARTUP_SETTINGS_H_
