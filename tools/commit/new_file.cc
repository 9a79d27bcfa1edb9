#include "commit/new_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "commit/interrupts.h"
#include "commit/sync.h"
#include "commit/temporaries.h"
#include "io/descriptor.h"

namespace talven::tools {

namespace {

std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The process's file mode mask, which umask() can only tell by setting it.
mode_t current_umask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

std::string failed(const std::string& what, const std::string& path) {
  return "cannot " + what + " " + path + ": " + std::strerror(errno);
}

// Writes all of `bytes` to `fd` and syncs it.
bool write_all(int fd, std::string_view bytes) {
  return write_fully(fd, bytes) && fsync(fd) == 0;
}

// Gives the written file `from` (a path link() takes) the name `path`.
NewFile name_it(const std::string& from, const std::string& path,
                std::string* error, bool follow) {
  if (linkat(AT_FDCWD, from.c_str(), AT_FDCWD, path.c_str(),
             follow ? AT_SYMLINK_FOLLOW : 0) != 0) {
    if (errno == EEXIST) return NewFile::kExists;
    *error = failed("name the new file", path);
    return NewFile::kFailed;
  }
  // The directory's entries reach the disk, the new name among them.
  if (!sync_directory(directory_of(path), error)) return NewFile::kFailed;
  return NewFile::kCreated;
}

// An unnamed file in the directory, linked through /proc.  Returns false
// (and sets nothing) when the file system cannot make one.
bool create_unnamed(const std::string& path, std::string_view bytes, const Owner& owner,
                    std::string* error, NewFile& result) {
  const Descriptor file(open(directory_of(path).c_str(),
                             O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644));
  if (file.get() < 0) return false;
  give_to_owner(file.get(), owner);
  if (!write_all(file.get(), bytes)) {
    *error = failed("write", path);
    result = NewFile::kFailed;
    return true;
  }
  result = name_it("/proc/self/fd/" + std::to_string(file.get()), path, error,
                   true);
  return true;
}

NewFile create_hidden(const std::string& path, std::string_view bytes, const Owner& owner,
                      std::string* error) {
  const std::string dir = directory_of(path);
  const std::string name = path.substr(path.rfind('/') + 1);
  const std::string pattern = temporary_pattern(dir, name);
  std::vector<char> temp(pattern.begin(), pattern.end());
  temp.push_back('\0');
  const Descriptor file(mkostemp(temp.data(), O_CLOEXEC));
  if (file.get() < 0) {
    *error = failed("write a temporary file beside", path);
    return NewFile::kFailed;
  }
  // Held until it is named and removed, so that no other write takes it
  // for the leftover of a killed one.
  flock(file.get(), LOCK_EX | LOCK_NB);
  give_to_owner(file.get(), owner);
  fchmod(file.get(), 0644 & ~current_umask());
  if (!write_all(file.get(), bytes)) {
    *error = failed("write", temp.data());
    unlink(temp.data());
    return NewFile::kFailed;
  }
  const NewFile result = name_it(temp.data(), path, error, false);
  unlink(temp.data());
  return result;
}

// The temporary pattern of `path` with its X's made random.
std::string hidden_name(const std::string& path, std::mt19937& random) {
  std::string name = temporary_pattern(directory_of(path), path.substr(path.rfind('/') + 1));
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
  for (size_t at = name.rfind("XXXXXX"); at < name.size(); ++at) {
    name[at] = kLetters[pick(random)];
  }
  return name;
}

}  // namespace

NewFile create_new_file(const std::string& path, std::string_view bytes,
                        std::string* error, NewFileWay way, const Owner& owner) {
  NewFile result;
  if (way == NewFileWay::kUnnamedFirst &&
      create_unnamed(path, bytes, owner, error, result)) {
    return result;
  }
  return create_hidden(path, bytes, owner, error);
}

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
