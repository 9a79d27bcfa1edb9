#include "update/update_conf.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "base/text.h"
#include "system/owner.h"
#include "commit/pending_files.h"
#include "update/update.h"

namespace talven::tools {

namespace {

constexpr const char* kNewFileComment =
    "# The daily update of this installation: what talven-book update takes\n"
    "# at every run (its command line comes first), and when it runs.\n"
    "#   source = URL       a mirror of the download sites, instead of the public ones\n"
    "#   canada = yes | no  Canada's list too\n"
    "#   time = HH:MM       the time of day, local time (or HH:MM UTC)\n"
    "#   text-encoding = NAME  the books' text in utf-8, windows-1252, cp437,\n"
    "#                      cp850 or ascii (the system's own when not given)\n"
    "# talven-book settings ROOT shows them; with options it changes them.\n";

// One setting to write: its key and the line's value ("" removes it).
struct Wanted {
  Wanted(const char* k, std::string v) : key(k), value(std::move(v)) {}
  const char* key;
  std::string value;
  bool placed = false;
  std::string before;  // the value the file gave it (the last line of it)
};

// The key of a settings line ("" for a blank line, a comment or a line
// without '='), as update reads it.
std::string_view key_of(std::string_view line, std::string_view* value) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  line = trim_blanks(line);
  const size_t equals = line.find('=');
  if (line.empty() || line[0] == '#' || equals == std::string_view::npos) return {};
  *value = trim_blanks(line.substr(equals + 1));
  return trim_blanks(line.substr(0, equals));
}

}  // namespace

std::string changed_settings_text(std::string_view text, const SettingsChange& change,
                                  std::vector<ChangedSetting>* changed) {
  std::vector<Wanted> wanted;
  if (change.source) {
    std::string value = *change.source;
    if (!value.empty() && !value.ends_with('/')) value += '/';
    wanted.emplace_back("source", value);
  }
  if (change.canada) wanted.emplace_back("canada", *change.canada ? "yes" : "no");
  if (change.time) wanted.emplace_back("time", daily_time_text(*change.time));
  if (change.text_encoding) {
    wanted.emplace_back("text-encoding", text_encoding_name(*change.text_encoding));
  }
  std::string out = text.empty() ? kNewFileComment : "";
  // Each pass takes one line of `text` (with its line feed, if any).
  for (std::string_view rest = text; !rest.empty();) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1);
    rest.remove_prefix(line.size());
    std::string_view value;
    const std::string_view key = key_of(line.substr(0, line.size() - line.ends_with('\n')), &value);
    Wanted* setting = nullptr;
    for (Wanted& w : wanted) {
      if (key == w.key) setting = &w;
    }
    if (setting == nullptr) {
      out.append(line);
      if (!line.ends_with('\n')) out += '\n';
      continue;
    }
    setting->before = std::string(value);
    if (setting->placed || setting->value.empty()) continue;
    // The line's own ending (CR LF where the user's editor wrote one).
    const bool crlf = line.ends_with("\r\n");
    out += std::string(setting->key) + " = " + setting->value + (crlf ? "\r\n" : "\n");
    setting->placed = true;
  }
  bool any = false;
  for (Wanted& w : wanted) {
    if (!w.placed && !w.value.empty()) out += std::string(w.key) + " = " + w.value + "\n";
    if (w.before != w.value) {
      any = true;
      if (changed != nullptr) changed->push_back({w.key, w.before, w.value});
    }
  }
  return any ? out : std::string(text);
}

SettingsWrite change_update_settings(System& system, const std::string& root,
                                    const SettingsChange& change) {
  SettingsWrite result;
  const std::string path = root + "/" + kUpdateSettingsFile;
  const bool there = system.exists(path, Follow::kNo);
  std::string text;
  if (there) {
    // Read as the write below reaches it: no link, FIFO or file of another
    // user's is read.
    std::string why;
    const std::optional<std::string> read = read_installation_file(
        system, path, installation_owner(system, root), size_t{1} << 20, &why);
    if (!read) {
      result.error = "cannot read " + why;
      return result;
    }
    text = *read;
  }
  UpdateSettings scratch;
  if (!parse_update_settings(text, path, scratch, &result.error)) {
    result.error += "; mend the line (or remove the file), then change the settings again";
    return result;
  }
  const std::string changed = changed_settings_text(text, change, &result.changed);
  if (result.changed.empty()) {
    result.ok = true;
    return result;
  }
  PendingFiles pending(system, {}, installation_owner(system, root));
  PendingFile* file = pending.open(path, &result.error);
  if (file == nullptr) return result;
  PendingFiles::write(*file, changed);
  std::vector<std::string> errors;
  if (!pending.commit(errors)) {
    result.error.clear();
    for (const std::string& error : errors) result.error += (result.error.empty() ? "" : "; ") + error;
    result.changed.clear();
    return result;
  }
  result.ok = true;
  result.created = !there;
  return result;
}

}  // namespace talven::tools
