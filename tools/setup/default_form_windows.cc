#include "setup/default_form.h"

#include <optional>
#include <vector>

#include "commit/pending_files.h"
#include "platform/text_file.h"
#include "settings/config.h"
#include "system/program_names.h"

namespace talven::tools {

namespace {

// The bytes of the file `path`; false when it cannot be read.
bool read_bytes(System& system, const std::string& path, std::string& bytes) {
  const Descriptor in = system.open_to_read(path, Follow::kYes);
  if (!in.is_open()) return false;
  const std::optional<std::string> all = system.read_all(in.get());
  if (!all) return false;
  bytes = *all;
  return true;
}

// The station file that the configuration file `path` names (its value 1,
// read as the program reads it, as the tool names it); "" when there is
// none.
std::string station_named_by(const std::string& path) {
  TextFile file;
  std::string station;
  if (file.open(program_bytes(path).value_or(std::string()))) read_config_value(file, station);
  return tool_name(station);
}

// Replaces the file at `path` with `bytes`, as every write of the tool
// replaces a file.  Returns false with `error` set when it cannot.
bool replace_file(System& system, const std::string& path, const std::string& bytes,
                  std::string* error) {
  PendingFiles pending(system);
  PendingFile* file = pending.open(path, error);
  if (file == nullptr) return false;
  PendingFiles::write(*file, bytes);
  std::vector<std::string> errors;
  if (pending.commit(errors)) return true;
  error->clear();
  for (const std::string& e : errors) *error += (error->empty() ? "" : "; ") + e;
  return false;
}

}  // namespace

bool default_is_copy() { return true; }

bool look_at_default(System& system, const std::string& path, const std::string& config,
                     DefaultFound* found, std::string* error) {
  if (!read_bytes(system, config, found->copy)) {
    *error = "cannot read " + config + ", so " + path + " cannot be made a copy of it";
    return false;
  }
  found->there = system.exists(path);
  found->directory = found->there && system.is_directory(path);
  std::string theirs;
  const bool readable = found->there && !found->directory && read_bytes(system, path, theirs);
  // What a run would read there: a configuration whose station file is
  // there (a directory is something there, and kept unless replaced).
  found->leads_somewhere = found->directory;
  if (readable) {
    const std::string station = station_named_by(path);
    found->leads_somewhere = !station.empty() && system.is_file(station);
    found->before = station.empty() ? path : station;
    if (!found->leads_somewhere) found->before += " (gone)";
  } else if (found->there) {
    found->before = path;
  }
  found->same = readable && theirs == found->copy;
  return true;
}

NewFile make_default(System& system, const std::string& path, const std::string& /*config*/,
                     const DefaultFound& found, std::string* error) {
  return create_new_file(system, path, found.copy, error);
}

bool replace_default(System& system, const std::string& path, const std::string& /*config*/,
                     const DefaultFound& found, std::string* error) {
  return replace_file(system, path, found.copy, error);
}

}  // namespace talven::tools
