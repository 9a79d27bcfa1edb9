#include "commit/pending_files.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "base/decimal.h"
#include "commit/file_calls.h"
#include "commit/interrupts.h"
#include "commit/owner.h"
#include "commit/switch_plan.h"
#include "commit/sync.h"
#include "commit/temporaries.h"

namespace talven::tools {

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Names and small helpers.

std::string describe(const std::string& what, const std::string& path) {
  return "cannot " + what + " " + path + ": " + std::strerror(errno);
}

std::string parent_of(const std::string& path) {
  const fs::path p(path);
  return p.has_parent_path() ? p.parent_path().string() : ".";
}

std::string name_of(const std::string& path) {
  return fs::path(path).filename().string();
}

// The hidden name of the previous generation of `name`.
std::string previous_name(const std::string& dir, const std::string& name) {
  return dir + "/." + name + ".previous";
}

std::string absolute(const std::string& path) {
  std::error_code ec;
  const fs::path full = fs::absolute(path, ec);
  return ec ? path : full.lexically_normal().string();
}

}  // namespace

FaultPlan fault_plan_from_environment() {
  FaultPlan plan;
  auto read = [](const char* name) -> int64_t {
    const char* value = std::getenv(name);
    if (value == nullptr) return 0;
    return parse_in_range(value, 0, INT64_MAX).value_or(0);
  };
  plan.kill_at = read("TALVEN_BOOK_KILL_AT");
  plan.fail_at = read("TALVEN_BOOK_FAIL_AT");
  plan.no_exchange = read("TALVEN_BOOK_NO_EXCHANGE") != 0;
  return plan;
}

// ---------------------------------------------------------------------------

// A set being made: the directory it replaces and the one made beside it.
struct PendingFiles::Set {
  std::string final_dir;  // where the set goes (a link's target for links)
  std::string temp_dir;   // where it is made meanwhile
  std::vector<std::unique_ptr<PendingFile>> files;
};

// What one switch did, so that it can be put back.
struct PendingFiles::Step {
  enum Kind { kExchanged, kRenamedAway, kNewSet, kReplacedFile, kNewFile } kind;
  bool done = false;       // the switch itself happened
  std::string final_path;
  std::string other_path;  // the old set or file, under a hidden name ("" when
                           // it could not be kept)
};

PendingFiles::PendingFiles(FaultPlan faults, Owner owner) : faults_(faults), owner_(owner) {
  install_interrupt_handlers();
}

// Gives `fd` the mode and group of the file or directory at `like`, or,
// when there is none, `fallback_mode` less the umask; and the owner.
void PendingFiles::adopt(int fd, const std::string& like, unsigned fallback_mode) const {
  take_mode_group_and_owner(fd, like, fallback_mode, owner_);
}

PendingFiles::~PendingFiles() { discard(); }

bool PendingFiles::lock_directory(const std::string& dir, std::string* error) {
  for (const std::string& locked : locked_dirs_) {
    if (locked == dir) return true;
  }
  Lock lock;
  switch (lock.lock_directory(dir, error)) {
    case Lock::Taken::kHeld: break;
    case Lock::Taken::kBusy:
      *error = "another talven-book is writing in " + dir + "; try again when it is done";
      return false;
    case Lock::Taken::kFailed: return false;
  }
  dir_locks_.push_back(std::move(lock));
  locked_dirs_.push_back(dir);
  return true;
}

bool PendingFiles::operation(std::string* error) {
  ++operations_;
  if (faults_.kill_at == operations_) kill_this_process();
  if (faults_.fail_at == operations_) {
    errno = EIO;
    *error = "file operation " + std::to_string(operations_) +
             " failed (the test hook TALVEN_BOOK_FAIL_AT)";
    return false;
  }
  return true;
}

namespace {

// Opens a temporary from `pattern` (made anew: a name that is taken, by a
// link too, is never opened), takes its lock, gives it the mode, group and
// owner `adopt` gives, and returns the file.
template <typename Adopt>
std::unique_ptr<PendingFile> open_temporary(
    std::string pattern, const std::string& final_path, std::vector<Lock>& locks,
    std::string* error, Adopt adopt) {
  auto file = std::make_unique<PendingFile>();
  file->final_path = final_path;
  const int fd = make_temporary_file(pattern);
  if (fd < 0) {
    *error = describe("write a temporary file beside", final_path);
    return nullptr;
  }
  // The lock stays after the stream closes, until the write is over.
  Lock lock;
  std::string unused;
  if (lock.lock_existing(pattern, &unused) == Lock::Taken::kHeld) {
    locks.push_back(std::move(lock));
  }
  adopt(fd);
  file->temp_path = pattern;
  track_temporary(file->temp_path, Temporary::kFile);
  file->stream = fdopen(fd, "wb");
  if (!file->stream) {
    *error = describe("write", file->temp_path);
    close(fd);
    std::remove(file->temp_path.c_str());
    untrack_temporary(file->temp_path);
    return nullptr;
  }
  static constexpr size_t kBuffer = 1 << 16;
  std::setvbuf(file->stream, nullptr, _IOFBF, kBuffer);
  return file;
}

}  // namespace

PendingFile* PendingFiles::open(const std::string& final_path, std::string* error,
                               Links links) {
  if (!operation(error)) return nullptr;
  const std::optional<std::string> followed = write_target(final_path, links, owner_, error);
  if (!followed) return nullptr;
  const std::string target = *followed;
  const std::string dir = parent_of(target);
  if (!make_directories(dir, error, owner_) || !lock_directory(dir, error)) return nullptr;
  remove_stale_temporaries(dir);
  std::unique_ptr<PendingFile> file =
      open_temporary(temporary_pattern(dir, name_of(target)), target, locks_, error,
                     [&](int fd) { adopt(fd, target, 0666); });
  if (!file) return nullptr;
  files_.push_back(std::move(file));
  return files_.back().get();
}

PendingFile* PendingFiles::open_in_set(const std::string& set_dir,
                                       const std::string& name,
                                       std::string* error) {
  const std::optional<std::string> followed =
      write_target(set_dir, Links::kFollowOwners, owner_, error);
  if (!followed) return nullptr;
  const std::string target_dir = *followed;
  Set* set = nullptr;
  for (auto& s : sets_) {
    if (s->final_dir == target_dir) set = s.get();
  }
  if (set == nullptr) {
    if (!operation(error)) return nullptr;
    const std::string parent = parent_of(target_dir);
    if (!make_directories(parent, error, owner_) || !lock_directory(parent, error)) {
      return nullptr;
    }
    remove_stale_temporaries(parent);
    std::error_code ec;
    if (fs::exists(target_dir, ec) && !fs::is_directory(target_dir, ec)) {
      *error = target_dir + " is not a directory; the files of a set live in one";
      return nullptr;
    }
    std::string made = temporary_pattern(parent, name_of(target_dir));
    if (!make_temporary_directory(made)) {
      *error = describe("make a directory beside", target_dir);
      return nullptr;
    }
    auto fresh = std::make_unique<Set>();
    fresh->final_dir = target_dir;
    fresh->temp_dir = made;
    track_temporary(fresh->temp_dir, Temporary::kDirectory);
    Lock lock;
    std::string unused;
    if (lock.lock_existing(fresh->temp_dir, &unused) == Lock::Taken::kHeld) {
      locks_.push_back(std::move(lock));
    }
    give_directory_to_owner(fresh->temp_dir, owner_);
    take_mode_and_group(fresh->temp_dir, target_dir, 0777);
    sets_.push_back(std::move(fresh));
    set = sets_.back().get();
  }
  const std::string current = set->final_dir + "/" + name;
  std::error_code ec;
  if (fs::is_symlink(current, ec)) {
    *error = current + " is a symbolic link; " + name +
             " is switched in with the other files of " + set->final_dir +
             " as one directory, so make " + set->final_dir +
             " itself the link instead";
    return nullptr;
  }
  if (!operation(error)) return nullptr;
  std::unique_ptr<PendingFile> file =
      open_temporary(set->temp_dir + "/" + name + ".XXXXXX", current, locks_, error,
                     [&](int fd) { adopt(fd, current, 0666); });
  if (!file) return nullptr;
  set->files.push_back(std::move(file));
  return set->files.back().get();
}

void PendingFiles::write(PendingFile& file, std::string_view bytes) {
  if (file.failed || bytes.empty()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream) != bytes.size()) {
    file.failed = true;
    file.error = describe("write", file.temp_path);
  }
}

bool PendingFiles::sync_and_close(std::vector<std::string>& errors) {
  const size_t before = errors.size();
  auto finish = [&](PendingFile& file) {
    std::string error;
    if (!file.failed && (std::fflush(file.stream) != 0 || !operation(&error) ||
                         !sync_descriptor(fileno(file.stream)))) {
      file.failed = true;
      file.error = error.empty() ? describe("write", file.temp_path) : error;
    }
    if (std::fclose(file.stream) != 0 && !file.failed) {
      file.failed = true;
      file.error = describe("write", file.temp_path);
    }
    file.stream = nullptr;
    if (file.failed) errors.push_back(file.error);
  };
  for (auto& set : sets_) {
    for (auto& file : set->files) finish(*file);
  }
  for (auto& file : files_) finish(*file);
  if (errors.size() != before) return false;
  // A set's directory takes the new files under their own names, and links
  // to the other files of the directory it replaces, so they stay.
  for (auto& set : sets_) {
    for (auto& file : set->files) {
      const std::string placed = set->temp_dir + "/" + name_of(file->final_path);
      std::string error;
      if (!operation(&error) || !rename_replacing(file->temp_path, placed)) {
        errors.push_back(error.empty() ? describe("rename", file->temp_path) : error);
        return false;
      }
      untrack_temporary(file->temp_path);
      file->temp_path = placed;
      track_temporary(placed, Temporary::kFile);
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(set->final_dir, ec)) {
      const std::string entry_name = entry.path().filename().string();
      if (fs::exists(set->temp_dir + "/" + entry_name, ec)) continue;
      std::error_code link_ec;
      if (entry.is_symlink(link_ec)) {
        fs::copy_symlink(entry.path(), set->temp_dir + "/" + entry_name, link_ec);
      } else if (entry.is_regular_file(link_ec)) {
        fs::create_hard_link(entry.path(), set->temp_dir + "/" + entry_name, link_ec);
      } else {
        notes_.push_back(entry.path().string() + " is not a file; the new " +
                         set->final_dir + " does not hold it (it stays in " +
                         previous_name(parent_of(set->final_dir), name_of(set->final_dir)) + ")");
        continue;
      }
      if (link_ec) {
        errors.push_back("cannot keep " + entry.path().string() + " in the new " +
                         set->final_dir + ": " + link_ec.message());
        return false;
      }
    }
    std::string error;
    if (!operation(&error) || !sync_directory(set->temp_dir, &error)) {
      errors.push_back(error);
      return false;
    }
  }
  return true;
}

bool PendingFiles::switch_set(Set& set, Step& step, std::string* error) {
  const std::string parent = parent_of(set.final_dir);
  const std::string previous = previous_name(parent, name_of(set.final_dir));
  step.final_path = set.final_dir;
  std::error_code ec;
  if (!fs::exists(set.final_dir, ec)) {
    if (!operation(error) || !rename_if_free(set.temp_dir, set.final_dir)) {
      if (error->empty()) *error = describe("rename into place", set.final_dir);
      return false;
    }
    step.kind = Step::kNewSet;
    step.done = true;
    step.other_path.clear();
  } else {
    if (!operation(error)) return false;
    const bool exchanged = faults_.no_exchange
                               ? (errno = EINVAL, false)
                               : exchange_directories(set.temp_dir, set.final_dir);
    if (exchanged) {
      step.kind = Step::kExchanged;
      step.done = true;
      step.other_path = set.temp_dir;  // holds the old set now
    } else if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
      // No exchange here: the old set is renamed away first, so a reader in
      // between finds no directory rather than a mix.
      fs::remove_all(previous, ec);
      if (!rename_replacing(set.final_dir, previous)) {
        *error = describe("rename away", set.final_dir);
        return false;
      }
      // A write stopped here leaves no set in place; its plan has the next
      // command rename the old one back.
      if (!operation(error) || !rename_replacing(set.temp_dir, set.final_dir)) {
        if (error->empty()) *error = describe("rename into place", set.final_dir);
        rename_replacing(previous, set.final_dir);
        return false;
      }
      notes_.push_back(set.final_dir + " was switched by two renames: this file system "
                       "cannot exchange two directories in one step, so a lookup in "
                       "between could have found no files (never a mix of old and new)");
      step.kind = Step::kRenamedAway;
      step.done = true;
      step.other_path = previous;
    } else {
      *error = describe("switch in", set.final_dir);
      return false;
    }
  }
  // The set's files are live now: an interrupt must leave them alone.
  untrack_temporary(set.temp_dir);
  for (auto& file : set.files) {
    untrack_temporary(file->temp_path);
    file->temp_path.clear();
  }
  if (!operation(error) || !sync_directory(parent, error)) return false;
  return true;
}

bool PendingFiles::switch_file(PendingFile& file, Step& step, std::string* error) {
  const std::string dir = parent_of(file.final_path);
  const std::string previous = previous_name(dir, name_of(file.final_path));
  step.final_path = file.final_path;
  std::error_code ec;
  const bool replaces = fs::exists(fs::symlink_status(file.final_path, ec));
  bool kept = false;
  if (replaces) {
    // The old file stays reachable under a hidden name while the commit
    // runs, so a later failure can put it back (where the file system has
    // no hard links, it cannot be, and the commit says so if it must).
    fs::remove(previous, ec);
    if (!operation(error)) return false;
    kept = hard_link(file.final_path, previous);
  }
  if (!operation(error) || !rename_replacing(file.temp_path, file.final_path)) {
    if (error->empty()) *error = describe("rename into place", file.final_path);
    if (kept) fs::remove(previous, ec);
    return false;
  }
  untrack_temporary(file.temp_path);
  file.temp_path.clear();
  step.kind = replaces ? Step::kReplacedFile : Step::kNewFile;
  step.done = true;
  step.other_path = kept ? previous : "";
  if (!operation(error) || !sync_directory(dir, error)) return false;
  return true;
}

struct PendingFiles::Undone {
  bool put_back = false;
  std::string why;       // when not put back: what is in place, and why
  std::string unsynced;  // put back, but the directory sync after it failed
};

PendingFiles::Undone PendingFiles::undo(Step& step) {
  Undone result;
  std::error_code ec;
  const auto reason = [] { return std::string(std::strerror(errno)); };
  switch (step.kind) {
    case Step::kExchanged:
      result.put_back = exchange_directories(step.other_path, step.final_path);
      if (!result.put_back) {
        result.why = "the new " + step.final_path + " stays in place: the old one, in " +
                     step.other_path + ", cannot be exchanged back: " + reason();
      }
      break;
    case Step::kRenamedAway:
    case Step::kNewSet: {
      std::string away =
          temporary_pattern(parent_of(step.final_path), name_of(step.final_path));
      if (!make_temporary_directory(away) || rmdir(away.c_str()) != 0 ||
          !rename_replacing(step.final_path, away)) {
        result.why = "the new " + step.final_path + " stays in place: it cannot be renamed "
                     "away: " + reason();
        break;
      }
      fs::remove_all(away, ec);
      if (step.kind == Step::kRenamedAway &&
          !rename_replacing(step.other_path, step.final_path)) {
        result.why = step.final_path + " is missing: the old one stays in " + step.other_path +
                     " and cannot be renamed back: " + reason();
        break;
      }
      result.put_back = true;
      break;
    }
    case Step::kReplacedFile:
      if (step.other_path.empty()) {
        result.why = "the new " + step.final_path + " stays in place: this file system kept no "
                     "second name of the old one to put it back by";
      } else if (!rename_replacing(step.other_path, step.final_path)) {
        result.why = "the new " + step.final_path + " stays in place: the old one, in " +
                     step.other_path + ", cannot be renamed back: " + reason();
      } else {
        result.put_back = true;
      }
      break;
    case Step::kNewFile:
      result.put_back = std::remove(step.final_path.c_str()) == 0;
      if (!result.put_back) {
        result.why = "the new " + step.final_path + " stays: it cannot be removed: " + reason();
      }
      break;
  }
  if (result.put_back) {
    std::string why;
    if (!sync_directory(parent_of(step.final_path), &why)) result.unsynced = why;
  }
  return result;
}

bool PendingFiles::write_plan(std::string* error) {
  // One rename of one file is all or nothing by itself; a set may take two
  // renames where directories cannot be exchanged.
  if (plan_dir_.empty() || (sets_.empty() && files_.size() <= 1)) return true;
  std::vector<PlannedSwitch> planned;
  for (const auto& set : sets_) {
    planned.push_back({true, absolute(set->final_dir), absolute(set->temp_dir),
                       absolute(previous_name(parent_of(set->final_dir), name_of(set->final_dir))),
                       inode_of(set->temp_dir), inode_of(set->final_dir)});
  }
  for (const auto& file : files_) {
    planned.push_back(
        {false, absolute(file->final_path), absolute(file->temp_path),
         absolute(previous_name(parent_of(file->final_path), name_of(file->final_path))),
         inode_of(file->temp_path), inode_of(file->final_path)});
  }
  return operation(error) && plan_.write(plan_dir_, planned, error);
}

bool PendingFiles::commit(std::vector<std::string>& errors) {
  left_changes_ = false;
  if (!sync_and_close(errors)) {
    discard();
    errors.push_back("nothing was switched in: the installation is as it was");
    return false;
  }
  // From the plan to the last switch, a signal waits: the switches are all
  // made or all put back before it takes effect.
  InterruptsHeld held;
  const auto say_interrupted = [&](const std::string& what) {
    if (const int signal_number = held.pending()) {
      std::fprintf(stderr, "talven-book: %s came while the new files were switched in; %s\n",
                   signal_name(signal_number).c_str(), what.c_str());
    }
  };
  std::string error;
  if (!write_plan(&error)) {
    errors.push_back(error);
    errors.push_back("nothing was switched in: the installation is as it was");
    discard();
    say_interrupted(errors.back());
    return false;
  }
  // Sets first, then single files, each switch recorded so that a later
  // failure can put it back.
  std::vector<Step> steps;
  bool ok = true;
  const auto interrupted = [&] {
    if (ok && held.pending() != 0) {
      ok = false;
      error = "interrupted by " + signal_name(held.pending());
    }
  };
  for (size_t i = 0; ok && i < sets_.size(); ++i) {
    Step step{};
    ok = switch_set(*sets_[i], step, &error);
    if (step.done) steps.push_back(step);
    interrupted();
  }
  for (size_t i = 0; ok && i < files_.size(); ++i) {
    Step step{};
    ok = switch_file(*files_[i], step, &error);
    if (step.done) steps.push_back(step);
    interrupted();
  }
  // The write is done once its plan is gone; a plan that cannot be removed
  // would have the next command put back a finished write, so the write is
  // put back now instead.
  if (ok && plan_.written() && (!operation(&error) || !plan_.remove(&error))) ok = false;
  if (!ok) {
    errors.push_back(error);
    std::vector<std::string> unsynced;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
      const Undone undone = undo(*it);
      if (!undone.put_back) {
        left_changes_ = true;
        errors.push_back(undone.why);
      } else if (!undone.unsynced.empty() &&
                 std::find(unsynced.begin(), unsynced.end(), undone.unsynced) == unsynced.end()) {
        unsynced.push_back(undone.unsynced);
      }
    }
    std::string plan_error;
    plan_.remove(&plan_error);
    std::string summary;
    if (left_changes_) {
      summary = "everything else is as it was";
    } else if (steps.empty()) {
      summary = "nothing was switched in: the installation is as it was";
    } else {
      summary = "what was switched in was put back: the installation is as it was";
    }
    if (!unsynced.empty()) {
      std::string list;
      for (size_t i = 0; i < unsynced.size(); ++i) {
        list += (i == 0 ? "" : i + 1 == unsynced.size() ? " and " : ", ") + unsynced[i];
      }
      summary += " (but " + list + ": until the system writes " +
                 (unsynced.size() == 1 ? "it" : "them") +
                 " out, a crash could bring back the new files)";
    }
    errors.push_back(summary);
    discard();
    say_interrupted(summary);
    return false;
  }
  // The previous generation of each set stays readable until the next
  // switch; the one before it goes now.  A replaced single file is gone
  // from view already.
  for (Step& step : steps) {
    std::error_code ec;
    if (step.kind == Step::kExchanged) {
      const std::string previous =
          previous_name(parent_of(step.final_path), name_of(step.final_path));
      fs::remove_all(previous, ec);
      rename_replacing(step.other_path, previous);
    } else if (step.kind == Step::kReplacedFile && !step.other_path.empty()) {
      fs::remove(step.other_path, ec);
    }
  }
  discard();
  say_interrupted("the write had ended: every new file is in place");
  return true;
}

void PendingFiles::discard() {
  auto drop = [](PendingFile& file) {
    if (file.stream) std::fclose(file.stream);
    file.stream = nullptr;
    if (!file.temp_path.empty()) {
      std::remove(file.temp_path.c_str());
      untrack_temporary(file.temp_path);
      file.temp_path.clear();
    }
  };
  for (auto& set : sets_) {
    for (auto& file : set->files) drop(*file);
    std::error_code ec;
    if (fs::exists(set->temp_dir, ec) && set->temp_dir != set->final_dir) {
      fs::remove_all(set->temp_dir, ec);
    }
    untrack_temporary(set->temp_dir);
  }
  for (auto& file : files_) drop(*file);
  sets_.clear();
  files_.clear();
  locks_.clear();
  dir_locks_.clear();
  locked_dirs_.clear();
}

}  // namespace talven::tools
