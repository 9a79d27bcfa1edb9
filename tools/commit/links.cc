#include "commit/links.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "commit/interrupts.h"
#include "commit/sync.h"
#include "commit/temporaries.h"

namespace talven::tools {

namespace {

std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
  return path.substr(path.rfind('/') + 1);
}

std::string failed(const std::string& what, const std::string& path) {
  return "cannot " + what + " " + path + ": " + std::strerror(errno);
}

// The temporary pattern of `path` with its X's made random.
std::string hidden_name(const std::string& path, std::mt19937& random) {
  std::string name = temporary_pattern(directory_of(path), name_of(path));
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
  for (size_t at = name.rfind("XXXXXX"); at < name.size(); ++at) {
    name[at] = kLetters[pick(random)];
  }
  return name;
}

}  // namespace

NewFile create_new_link(const std::string& path, const std::string& target,
                        std::string* error) {
  if (symlink(target.c_str(), path.c_str()) != 0) {
    if (errno == EEXIST) return NewFile::kExists;
    *error = failed("make the link", path);
    return NewFile::kFailed;
  }
  return sync_directory(directory_of(path), error) ? NewFile::kCreated
                                                   : NewFile::kFailed;
}

bool switch_in_link(const std::string& path, const std::string& target,
                    std::string* error) {
  std::mt19937 random(std::random_device{}());
  std::string hidden;
  // A name another writer took is tried again with other letters; after
  // a few, the directory is taken to be the trouble.
  for (int tries = 0;; ++tries) {
    hidden = hidden_name(path, random);
    if (symlink(target.c_str(), hidden.c_str()) == 0) break;
    if (errno != EEXIST || tries == 16) {
      *error = failed("make a link beside", path);
      return false;
    }
  }
  track_temporary(hidden, Temporary::kFile);
  if (rename(hidden.c_str(), path.c_str()) != 0) {
    *error = failed("switch the new link into", path);
    unlink(hidden.c_str());
    untrack_temporary(hidden);
    return false;
  }
  untrack_temporary(hidden);
  return sync_directory(directory_of(path), error);
}

}  // namespace talven::tools
