// Changing ROOT/update.conf, the settings of the daily job that `update`
// reads at every run (update.h: read_update_settings): the mirror to take
// the files from, whether Canada's list is taken too, the time of day the
// job runs at (setup/schedule.h) and the encoding of the books' text.  `talven-book settings`, `init` and
// `schedule` change it through `change_update_settings`.
//
// A change keeps the file as the user wrote it: the line of each setting
// changed is replaced where it stands, a setting that was not there is
// added at the end, and every other line (comments, the other settings) is
// kept.  The new file is written beside the old one, synced and renamed
// over it, so a reader finds the old settings or the new ones; a file that
// holds the settings already is not written at all.
#ifndef TALVEN_TOOLS_UPDATE_UPDATE_CONF_H_
#define TALVEN_TOOLS_UPDATE_UPDATE_CONF_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/text_encoding.h"
#include "system/daily_time.h"
#include "system/system.h"

namespace talven::tools {

// The settings to change; each one not given is left as it is.
struct SettingsChange {
  // An address set_update_source takes (written as it makes it, with '/'
  // at its end), or "" for the public download sites: the line removed.
  std::optional<std::string> source;
  std::optional<bool> canada;
  std::optional<DailyTime> time;
  std::optional<TextEncoding> text_encoding;
};

// One setting as a change changed it: its key and its values before and
// after, as the file writes them ("" for a setting that is not there).
struct ChangedSetting {
  std::string key;  // "source", "canada", "time", "text-encoding"
  std::string before;
  std::string after;
};

// `text`, the contents of a settings file ("" when there is none: a
// comment that names the settings is written first), with `change` made
// as above; the settings whose values change go into `changed`, in the
// order source, canada, time, text-encoding (none: the text returned is
// `text`).
std::string changed_settings_text(std::string_view text, const SettingsChange& change,
                                  std::vector<ChangedSetting>* changed);

struct SettingsWrite {
  bool ok = false;       // false: see `error`; the file is as it was
  bool created = false;  // there was no update.conf, and now there is
  // What changed; empty when the file held the settings already (it was
  // not written).
  std::vector<ChangedSetting> changed;
  std::string error;
};

// Makes `change` in ROOT/update.conf (made when missing, given to the
// installation's owner), as above.  Refuses, changing nothing, a file that
// cannot be read or that update could not read (naming its line, for the
// user to mend), and a symbolic link in its place.
SettingsWrite change_update_settings(System& system, const std::string& root,
                                    const SettingsChange& change);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_UPDATE_UPDATE_CONF_H_
