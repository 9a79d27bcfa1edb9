#include "commit/new_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/path.h"
#include "system/lock.h"
#include "system/sync.h"
#include "system/temporaries.h"

namespace talven::tools {

namespace {

// Where the directory part of `path` ends: its last separator, or npos.
size_t last_separator(const std::string& path) {
  for (size_t i = path.size(); i > 0; --i) {
    if (is_host_separator(path[i - 1])) return i - 1;
  }
  return std::string::npos;
}

std::string directory_of(const std::string& path) {
  const size_t slash = last_separator(path);
  if (slash == std::string::npos) return ".";
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string failed(const std::string& what, const std::string& path) {
  return "cannot " + what + " " + path + ": " + error_text(errno);
}

// Writes all of `bytes` to `fd` and syncs it.
bool write_all(System& system, int fd, std::string_view bytes) {
  return system.write_all(fd, bytes) && system.sync(fd);
}

// What naming the written file ended in (`named` its result, errno set
// when it failed).
NewFile named(System& system, bool done, const std::string& path, std::string* error) {
  if (!done) {
    if (errno == EEXIST) return NewFile::kExists;
    *error = failed("name the new file", path);
    return NewFile::kFailed;
  }
  // The directory's entries reach the disk, the new name among them.
  if (!sync_directory(system, directory_of(path), error)) return NewFile::kFailed;
  return NewFile::kCreated;
}

// An unnamed file in the directory, named when it is whole.  Returns false
// (and sets nothing) when the file system cannot make one.
bool create_unnamed(System& system, const std::string& path, std::string_view bytes,
                    const Owner& owner, std::string* error, NewFile& result) {
  const Descriptor file = system.make_unnamed_file(directory_of(path));
  if (!file.is_open()) return false;
  give_to_owner(system, file.get(), owner);
  if (!write_all(system, file.get(), bytes)) {
    *error = failed("write", path);
    result = NewFile::kFailed;
    return true;
  }
  result = named(system, system.name_unnamed_file(file, path), path, error);
  return true;
}

NewFile create_hidden(System& system, const std::string& path, std::string_view bytes,
                      const Owner& owner, std::string* error) {
  const size_t slash = last_separator(path);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temp = temporary_pattern(system, directory_of(path), name);
  const Descriptor file = system.make_temporary_file(temp);
  if (!file.is_open()) {
    *error = failed("write a temporary file beside", path);
    return NewFile::kFailed;
  }
  // Held until it is named and removed, so that no other write takes it
  // for the leftover of a killed one.
  Lock held;
  std::string unused;
  held.lock_existing(system, temp, &unused);
  give_to_owner(system, file.get(), owner);
  // No file stands at "": the mode is 0644 less the umask.
  take_mode_and_group(system, temp, "", 0644);
  if (!write_all(system, file.get(), bytes)) {
    *error = failed("write", temp);
    system.remove_file(temp);
    return NewFile::kFailed;
  }
  const NewFile result = named(system, system.name_if_free(temp, path), path, error);
  system.remove_file(temp);
  return result;
}

// The temporary pattern of `path` with its X's made random.
std::string hidden_name(System& system, const std::string& path, std::mt19937& random) {
  const size_t slash = last_separator(path);
  std::string name = temporary_pattern(
      system, directory_of(path), slash == std::string::npos ? path : path.substr(slash + 1));
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
  for (size_t at = name.rfind("XXXXXX"); at < name.size(); ++at) {
    name[at] = kLetters[pick(random)];
  }
  return name;
}

}  // namespace

NewFile create_new_file(System& system, const std::string& path, std::string_view bytes,
                        std::string* error, NewFileWay way, std::optional<Owner> owner) {
  const Owner to = owner.value_or(running_user(system));
  NewFile result;
  if (way == NewFileWay::kUnnamedFirst && create_unnamed(system, path, bytes, to, error, result)) {
    return result;
  }
  return create_hidden(system, path, bytes, to, error);
}

NewFile create_new_link(System& system, const std::string& path, const std::string& target,
                        std::string* error) {
  if (!system.make_symbolic_link(target, path)) {
    if (errno == EEXIST) return NewFile::kExists;
    *error = failed("make the link", path);
    return NewFile::kFailed;
  }
  return sync_directory(system, directory_of(path), error) ? NewFile::kCreated
                                                           : NewFile::kFailed;
}

bool switch_in_link(System& system, const std::string& path, const std::string& target,
                    std::string* error) {
  std::mt19937 random(std::random_device{}());
  std::string hidden;
  // A name another writer took is tried again with other letters; after
  // a few, the directory is taken to be the trouble.
  for (int tries = 0;; ++tries) {
    hidden = hidden_name(system, path, random);
    if (system.make_symbolic_link(target, hidden)) break;
    if (errno != EEXIST || tries == 16) {
      *error = failed("make a link beside", path);
      return false;
    }
  }
  system.track_temporary(hidden, Temporary::kFile);
  if (!system.rename(hidden, path, System::Replace::kYes)) {
    *error = failed("switch the new link into", path);
    system.remove_file(hidden);
    system.untrack_temporary(hidden);
    return false;
  }
  system.untrack_temporary(hidden);
  return sync_directory(system, directory_of(path), error);
}

}  // namespace talven::tools
