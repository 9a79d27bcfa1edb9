/*
 * Turns the System's results into a Lock's state and messages. Every way to lock first lets go of
 * what the object holds, then asks the System for a handle, and `taken` keeps that handle only on
 * success. So an object holds at most one lock, and none after a busy or failed attempt.
 */
#include "system/lock.h"

#include <cerrno>
#include <cstring>

namespace talven::tools {

Lock& Lock::operator=(Lock&& other) noexcept {
  if (this != &other) {
    // Without this the handle held here would be overwritten and its lock never released.
    release();
    system_ = other.system_;
    handle_ = other.handle_;
    other.handle_ = kNone;
  }
  return *this;
}

Lock::Taken Lock::taken(System& system, LockTaken result, intptr_t handle,
                        const std::string& path, const char* cannot_open, std::string* error) {
  switch (result) {
    case LockTaken::kHeld:
      system_ = &system;
      handle_ = handle;
      return Taken::kHeld;
    // `error` is left untouched here, so a busy result carries no message.
    case LockTaken::kBusy: return Taken::kBusy;
    case LockTaken::kCannotOpen:
      *error = cannot_open + path + ": " + error_text(errno);
      return Taken::kFailed;
    case LockTaken::kCannotLock: break;
  }
  *error = "cannot lock " + path + ": " + error_text(errno);
  return Taken::kFailed;
}

Lock::Taken Lock::lock_directory(System& system, const std::string& dir, std::string* error) {
  // Must come first: opened a second time, a directory this object has locked would itself count
  // as busy.
  release();
  intptr_t handle = kNone;
  const LockTaken result = system.lock_directory(dir, &handle);
  return taken(system, result, handle, dir, "cannot open the directory ", error);
}

Lock::Taken Lock::lock_open_file(System& system, Descriptor fd, const std::string& path,
                                 std::string* error) {
  release();
  if (!fd.is_open()) return Taken::kFailed;
  intptr_t handle = kNone;
  const LockTaken result = system.lock_open_file(std::move(fd), &handle);
  return taken(system, result, handle, path, "cannot open ", error);
}

Lock::Taken Lock::lock_existing(System& system, const std::string& path, std::string* error) {
  release();
  intptr_t handle = kNone;
  const LockTaken result = system.lock_path(path, &handle);
  return taken(system, result, handle, path, "cannot open ", error);
}

Lock::Taken Lock::lock_at(System& system, const DirectoryHandle& dir, std::string_view name,
                          std::string* error) {
  release();
  intptr_t handle = kNone;
  const LockTaken result = system.lock_at(dir, name, &handle);
  const std::string path = entry_path(dir, name);
  return taken(system, result, handle, path, "cannot open ", error);
}

void Lock::release() {
  if (handle_ != kNone && system_ != nullptr) system_->release_lock(handle_);
  // Cleared so that a second call, or the destructor after it, does not release the handle again.
  handle_ = kNone;
}

}  // namespace talven::tools
