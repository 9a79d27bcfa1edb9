#include "setup/default_config.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "commit/new_file.h"
#include "commit/pending_files.h"
#include "commit/sync.h"
#include "platform/path.h"
#include "platform/text_file.h"
#include "settings/config.h"

namespace talven::tools {

namespace {

namespace fs = std::filesystem;

// The bytes of the file `path`; false when it cannot be read.
bool read_bytes(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  bytes = all.str();
  return !in.bad();
}

// The station file that the configuration file `path` names (its value 1,
// read as the program reads it); "" when there is none.
std::string station_named_by(const std::string& path) {
  TextFile file;
  std::string station;
  if (file.open(path)) read_config_value(file, station);
  return station;
}

// Replaces the file at `path` with `bytes`, as every write of the tool
// replaces a file.  Returns false with `error` set when it cannot.
bool replace_file(const std::string& path, const std::string& bytes, std::string* error) {
  PendingFiles pending;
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

DefaultConfig point_default_config(const std::string& default_path,
                                   const std::string& config, DefaultWish wish) {
  DefaultConfig result;
  result.copy = true;
  if (default_path.empty() || wish == DefaultWish::kLeave) return result;
  // The name the program would find, in any case, as its directory lists it.
  result.path = map_path(default_path);
  std::string ours;
  if (!read_bytes(config, ours)) {
    result.state = DefaultConfig::State::kFailed;
    result.error = "cannot read " + config + ", so " + result.path + " cannot be made a copy of it";
    return result;
  }
  std::error_code ec;
  const bool there = fs::exists(result.path, ec);
  const bool directory = there && fs::is_directory(result.path, ec);
  std::string theirs;
  const bool readable = there && !directory && read_bytes(result.path, theirs);
  // What a run would read there: a configuration whose station file is
  // there (a directory is something there, and kept unless replaced).
  bool leads_somewhere = directory;
  if (readable) {
    const std::string station = station_named_by(result.path);
    leads_somewhere = !station.empty() && is_regular_file(station);
    result.before = station.empty() ? result.path : station;
    if (!leads_somewhere) result.before += " (gone)";
  } else if (there) {
    result.before = result.path;
  }
  if (readable && theirs == ours) {
    result.state = DefaultConfig::State::kAlready;
    return result;
  }
  if (leads_somewhere && wish == DefaultWish::kIfNone) {
    result.state = DefaultConfig::State::kKept;
    return result;
  }
  if (directory) {
    result.state = DefaultConfig::State::kFailed;
    result.error = result.path + " is a directory, so it cannot point at " + config +
                   "; remove it, or leave the default as it is with --no-default";
    return result;
  }
  if (!make_directories(fs::path(result.path).parent_path().string(), &result.error)) {
    result.state = DefaultConfig::State::kFailed;
    return result;
  }
  if (!there) {
    switch (create_new_file(result.path, ours, &result.error)) {
      case NewFile::kCreated:
        result.state = DefaultConfig::State::kMade;
        return result;
      case NewFile::kExists:
        // Made by someone else meanwhile: theirs is kept.
        result.state = DefaultConfig::State::kKept;
        result.before = result.path;
        return result;
      case NewFile::kFailed:
        result.state = DefaultConfig::State::kFailed;
        return result;
    }
  }
  result.state = replace_file(result.path, ours, &result.error)
                     ? DefaultConfig::State::kReplaced
                     : DefaultConfig::State::kFailed;
  return result;
}

}  // namespace talven::tools
