#include "commit/file_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace talven::tools {

int make_temporary_file(std::string& pattern) {
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) pattern = name.data();
  return fd;
}

bool make_temporary_directory(std::string& pattern) {
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) return false;
  pattern = name.data();
  return true;
}

void take_mode_and_group(const std::string& path, const std::string& like,
                         unsigned fallback) {
  struct stat st;
  if (stat(like.c_str(), &st) == 0) {
    chmod(path.c_str(), st.st_mode & 07777);
    if (chown(path.c_str(), static_cast<uid_t>(-1), st.st_gid) != 0) {
    }
    return;
  }
  const mode_t mask = umask(0);
  umask(mask);
  chmod(path.c_str(), static_cast<mode_t>(fallback) & ~mask);
}

bool rename_replacing(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool rename_if_free(const std::string& from, const std::string& to) {
  return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

bool exchange_directories(const std::string& a, const std::string& b) {
  return renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

bool hard_link(const std::string& from, const std::string& to) {
  return link(from.c_str(), to.c_str()) == 0;
}

int make_unnamed_file(const std::string& dir) {
  return open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
}

bool name_unnamed_file(int fd, const std::string& path) {
  const std::string through_proc = "/proc/self/fd/" + std::to_string(fd);
  return linkat(AT_FDCWD, through_proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool name_if_free(const std::string& from, const std::string& to) {
  return linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 0) == 0;
}

bool make_symbolic_link(const std::string& target, const std::string& path) {
  return symlink(target.c_str(), path.c_str()) == 0;
}

void kill_this_process() {
  raise(SIGKILL);
  _exit(137);
}

void take_mode_group_and_owner(int fd, const std::string& like, unsigned fallback,
                               const Owner& owner) {
  struct stat st;
  if (stat(like.c_str(), &st) == 0) {
    // Keeping the group can fail for a user who is not in it; the file is
    // then the user's own, as any new file would be.
    give_to_owner(fd, owner, static_cast<int64_t>(st.st_gid));
    fchmod(fd, st.st_mode & 07777);
    return;
  }
  give_to_owner(fd, owner);
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, static_cast<mode_t>(fallback) & ~mask);
}

bool identity_of(const std::string& path, uint64_t& device, uint64_t& inode) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  device = static_cast<uint64_t>(st.st_dev);
  inode = static_cast<uint64_t>(st.st_ino);
  return true;
}

int create_file_anew(const std::string& path) {
  return open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

int open_file_to_read(const std::string& path) {
  return open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace talven::tools
