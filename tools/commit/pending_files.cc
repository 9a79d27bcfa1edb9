#include "commit/pending_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "base/decimal.h"
#include "commit/switch_plan.h"
#include "system/owner.h"
#include "system/paths.h"
#include "system/sync.h"
#include "system/temporaries.h"

namespace talven::tools {

namespace {

// ---------------------------------------------------------------------------
// Names and small helpers.

std::string describe(const std::string& what, const std::string& path) {
  return "cannot " + what + " " + path + ": " + error_text(errno);
}

std::string name_of(const std::string& path) { return file_name(path); }

// The hidden name of the previous generation of `name`.
std::string previous_name(const std::string& dir, const std::string& name) {
  return dir + "/." + name + ".previous";
}

std::string absolute(System& system, const std::string& path) {
  return lexically_normal(system.absolute(path));
}

// Where the entry `name` of the directory `dir` is, as the directory's
// listing names it.
std::string entry_path(const std::string& dir, const std::string& name) {
  return joined(dir, name);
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

PendingFiles::PendingFiles(System& system, FaultPlan faults, std::optional<Owner> owner)
    : system_(system), faults_(faults), owner_(owner.value_or(running_user(system))) {
  system_.install_interrupt_handlers();
}

// Gives `fd` the mode and group of the file or directory at `like`, or,
// when there is none, `fallback_mode` less the umask; and the owner.
void PendingFiles::adopt(int fd, const std::string& like, unsigned fallback_mode) const {
  FileStatus st;
  if (system_.status(like, Follow::kYes, &st)) {
    // Keeping the group can fail for a user who is not in it; the file is
    // then the user's own, as any new file would be.
    give_to_owner(system_, fd, owner_, static_cast<int64_t>(st.group));
    system_.set_mode(fd, st.mode);
    return;
  }
  give_to_owner(system_, fd, owner_);
  system_.set_mode(fd, fallback_mode & ~system_.creation_mask());
}

PendingFiles::~PendingFiles() { discard(); }

bool PendingFiles::lock_directory(const std::string& dir, std::string* error) {
  for (const std::string& locked : locked_dirs_) {
    if (locked == dir) return true;
  }
  Lock lock;
  switch (lock.lock_directory(system_, dir, error)) {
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
  if (faults_.kill_at == operations_) system_.kill_this_process();
  if (faults_.fail_at == operations_) {
    errno = EIO;
    *error = "file operation " + std::to_string(operations_) +
             " failed (the test hook TALVEN_BOOK_FAIL_AT)";
    return false;
  }
  return true;
}

// Opens a temporary from `pattern` (made anew: a name that is taken, by a
// link too, is never opened), takes its lock, gives it the mode, group and
// owner of `final_path` (`adopt`), and returns the file.
std::unique_ptr<PendingFile> PendingFiles::open_temporary(std::string pattern,
                                                          const std::string& final_path,
                                                          std::string* error) {
  auto file = std::make_unique<PendingFile>();
  file->final_path = final_path;
  file->system = &system_;
  file->fd = system_.make_temporary_file(pattern);
  if (!file->fd.is_open()) {
    *error = describe("write a temporary file beside", final_path);
    return nullptr;
  }
  // The lock stays after the file is closed, until the write is over.
  Lock lock;
  std::string unused;
  if (lock.lock_existing(system_, pattern, &unused) == Lock::Taken::kHeld) {
    locks_.push_back(std::move(lock));
  }
  adopt(file->fd.get(), final_path, 0666);
  file->temp_path = pattern;
  system_.track_temporary(file->temp_path, Temporary::kFile);
  file->buffer.reserve(kBuffer);
  return file;
}

PendingFile* PendingFiles::open(const std::string& final_path, std::string* error,
                               Links links) {
  if (!operation(error)) return nullptr;
  const std::optional<std::string> followed =
      write_target(system_, final_path, links, owner_, error);
  if (!followed) return nullptr;
  const std::string target = *followed;
  const std::string dir = parent_of(target);
  if (!make_directories(system_, dir, error, owner_) || !lock_directory(dir, error)) {
    return nullptr;
  }
  remove_stale_temporaries(system_, dir);
  std::unique_ptr<PendingFile> file =
      open_temporary(temporary_pattern(system_, dir, name_of(target)), target, error);
  if (!file) return nullptr;
  files_.push_back(std::move(file));
  return files_.back().get();
}

PendingFile* PendingFiles::open_in_set(const std::string& set_dir,
                                       const std::string& name,
                                       std::string* error) {
  const std::optional<std::string> followed =
      write_target(system_, set_dir, Links::kFollowOwners, owner_, error);
  if (!followed) return nullptr;
  const std::string target_dir = *followed;
  Set* set = nullptr;
  for (auto& s : sets_) {
    if (s->final_dir == target_dir) set = s.get();
  }
  if (set == nullptr) {
    if (!operation(error)) return nullptr;
    const std::string parent = parent_of(target_dir);
    if (!make_directories(system_, parent, error, owner_) || !lock_directory(parent, error)) {
      return nullptr;
    }
    remove_stale_temporaries(system_, parent);
    if (system_.exists(target_dir) && !system_.is_directory(target_dir)) {
      *error = target_dir + " is not a directory; the files of a set live in one";
      return nullptr;
    }
    std::string made = temporary_pattern(system_, parent, name_of(target_dir));
    if (!system_.make_temporary_directory(made)) {
      *error = describe("make a directory beside", target_dir);
      return nullptr;
    }
    auto fresh = std::make_unique<Set>();
    fresh->final_dir = target_dir;
    fresh->temp_dir = made;
    system_.track_temporary(fresh->temp_dir, Temporary::kDirectory);
    Lock lock;
    std::string unused;
    if (lock.lock_existing(system_, fresh->temp_dir, &unused) == Lock::Taken::kHeld) {
      locks_.push_back(std::move(lock));
    }
    give_directory_to_owner(system_, fresh->temp_dir, owner_);
    take_mode_and_group(system_, fresh->temp_dir, target_dir, 0777);
    sets_.push_back(std::move(fresh));
    set = sets_.back().get();
  }
  const std::string current = set->final_dir + "/" + name;
  FileStatus there;
  if (system_.status(current, Follow::kNo, &there) && there.is_link()) {
    *error = current + " is a symbolic link; " + name +
             " is switched in with the other files of " + set->final_dir +
             " as one directory, so make " + set->final_dir +
             " itself the link instead";
    return nullptr;
  }
  if (!operation(error)) return nullptr;
  std::unique_ptr<PendingFile> file =
      open_temporary(set->temp_dir + "/" + name + ".XXXXXX", current, error);
  if (!file) return nullptr;
  set->files.push_back(std::move(file));
  return set->files.back().get();
}

namespace {

// Hands `bytes` to the system; a failure is remembered in `file`.
void put(PendingFile& file, std::string_view bytes) {
  if (!file.failed && !file.system->write_all(file.fd.get(), bytes)) {
    file.failed = true;
    file.error = describe("write", file.temp_path);
  }
}

// Hands the buffered bytes to the system.
void flush(PendingFile& file) {
  if (!file.buffer.empty()) put(file, file.buffer);
  file.buffer.clear();
}

}  // namespace

void PendingFiles::write(PendingFile& file, std::string_view bytes) {
  if (file.failed || bytes.empty()) return;
  // The buffer fills up, goes out whole, and whole pieces of it after it
  // go out directly, as a buffered C stream writes them.
  const size_t room = kBuffer - file.buffer.size();
  if (bytes.size() <= room) {
    file.buffer.append(bytes);
    return;
  }
  file.buffer.append(bytes.substr(0, room));
  bytes.remove_prefix(room);
  flush(file);
  const size_t whole = bytes.size() - bytes.size() % kBuffer;
  if (whole > 0) put(file, bytes.substr(0, whole));
  file.buffer.append(bytes.substr(whole));
}

bool PendingFiles::sync_and_close(std::vector<std::string>& errors) {
  const size_t before = errors.size();
  auto finish = [&](PendingFile& file) {
    std::string error;
    flush(file);
    if (!file.failed && (!operation(&error) || !system_.sync(file.fd.get()))) {
      file.failed = true;
      file.error = error.empty() ? describe("write", file.temp_path) : error;
    }
    file.fd.reset();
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
      if (!operation(&error) ||
          !system_.rename(file->temp_path, placed, System::Replace::kYes)) {
        errors.push_back(error.empty() ? describe("rename", file->temp_path) : error);
        return false;
      }
      system_.untrack_temporary(file->temp_path);
      file->temp_path = placed;
      system_.track_temporary(placed, Temporary::kFile);
    }
    std::vector<std::string> entries;
    system_.names(set->final_dir, &entries);
    for (const std::string& entry_name : entries) {
      const std::string entry = entry_path(set->final_dir, entry_name);
      const std::string kept = set->temp_dir + "/" + entry_name;
      if (system_.exists(kept)) continue;
      FileStatus st;
      system_.status(entry, Follow::kNo, &st);
      bool linked = false;
      if (st.is_link()) {
        const std::optional<std::string> target = system_.link_target(entry);
        linked = target && system_.make_symbolic_link(*target, kept);
      } else if (st.is_file()) {
        linked = system_.hard_link(entry, kept);
      } else {
        notes_.push_back(entry + " is not a file; the new " + set->final_dir +
                         " does not hold it (it stays in " +
                         previous_name(parent_of(set->final_dir), name_of(set->final_dir)) + ")");
        continue;
      }
      if (!linked) {
        errors.push_back("cannot keep " + entry + " in the new " + set->final_dir + ": " +
                         error_text(errno));
        return false;
      }
    }
    std::string error;
    if (!operation(&error) || !sync_directory(system_, set->temp_dir, &error)) {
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
  if (!system_.exists(set.final_dir)) {
    if (!operation(error) || !system_.rename(set.temp_dir, set.final_dir, System::Replace::kNo)) {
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
                               : system_.exchange(set.temp_dir, set.final_dir);
    if (exchanged) {
      step.kind = Step::kExchanged;
      step.done = true;
      step.other_path = set.temp_dir;  // holds the old set now
    } else if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
      // No exchange here: the old set is renamed away first, so a reader in
      // between finds no directory rather than a mix.
      system_.remove_tree(previous);
      if (!system_.rename(set.final_dir, previous, System::Replace::kYes)) {
        *error = describe("rename away", set.final_dir);
        return false;
      }
      // A write stopped here leaves no set in place; its plan has the next
      // command rename the old one back.
      if (!operation(error) ||
          !system_.rename(set.temp_dir, set.final_dir, System::Replace::kYes)) {
        if (error->empty()) *error = describe("rename into place", set.final_dir);
        system_.rename(previous, set.final_dir, System::Replace::kYes);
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
  system_.untrack_temporary(set.temp_dir);
  for (auto& file : set.files) {
    system_.untrack_temporary(file->temp_path);
    file->temp_path.clear();
  }
  if (!operation(error) || !sync_directory(system_, parent, error)) return false;
  return true;
}

bool PendingFiles::switch_file(PendingFile& file, Step& step, std::string* error) {
  const std::string dir = parent_of(file.final_path);
  const std::string previous = previous_name(dir, name_of(file.final_path));
  step.final_path = file.final_path;
  const bool replaces = system_.exists(file.final_path, Follow::kNo);
  bool kept = false;
  if (replaces) {
    // The old file stays reachable under a hidden name while the commit
    // runs, so a later failure can put it back (where the file system has
    // no hard links, it cannot be, and the commit says so if it must).
    system_.remove_entry(previous);
    if (!operation(error)) return false;
    kept = system_.hard_link(file.final_path, previous);
  }
  if (!operation(error) ||
      !system_.rename(file.temp_path, file.final_path, System::Replace::kYes)) {
    if (error->empty()) *error = describe("rename into place", file.final_path);
    if (kept) system_.remove_entry(previous);
    return false;
  }
  system_.untrack_temporary(file.temp_path);
  file.temp_path.clear();
  step.kind = replaces ? Step::kReplacedFile : Step::kNewFile;
  step.done = true;
  step.other_path = kept ? previous : "";
  if (!operation(error) || !sync_directory(system_, dir, error)) return false;
  return true;
}

struct PendingFiles::Undone {
  bool put_back = false;
  std::string why;       // when not put back: what is in place, and why
  std::string unsynced;  // put back, but the directory sync after it failed
};

PendingFiles::Undone PendingFiles::undo(Step& step) {
  Undone result;
  const auto reason = [] { return std::string(error_text(errno)); };
  switch (step.kind) {
    case Step::kExchanged:
      result.put_back = system_.exchange(step.other_path, step.final_path);
      if (!result.put_back) {
        result.why = "the new " + step.final_path + " stays in place: the old one, in " +
                     step.other_path + ", cannot be exchanged back: " + reason();
      }
      break;
    case Step::kRenamedAway:
    case Step::kNewSet: {
      std::string away =
          temporary_pattern(system_, parent_of(step.final_path), name_of(step.final_path));
      if (!system_.make_temporary_directory(away) || !system_.remove_directory(away) ||
          !system_.rename(step.final_path, away, System::Replace::kYes)) {
        result.why = "the new " + step.final_path + " stays in place: it cannot be renamed "
                     "away: " + reason();
        break;
      }
      system_.remove_tree(away);
      if (step.kind == Step::kRenamedAway &&
          !system_.rename(step.other_path, step.final_path, System::Replace::kYes)) {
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
      } else if (!system_.rename(step.other_path, step.final_path, System::Replace::kYes)) {
        result.why = "the new " + step.final_path + " stays in place: the old one, in " +
                     step.other_path + ", cannot be renamed back: " + reason();
      } else {
        result.put_back = true;
      }
      break;
    case Step::kNewFile:
      result.put_back = system_.remove_entry(step.final_path);
      if (!result.put_back) {
        result.why = "the new " + step.final_path + " stays: it cannot be removed: " + reason();
      }
      break;
  }
  if (result.put_back) {
    std::string why;
    if (!sync_directory(system_, parent_of(step.final_path), &why)) result.unsynced = why;
  }
  return result;
}

bool PendingFiles::write_plan(std::string* error) {
  // One rename of one file is all or nothing by itself; a set may take two
  // renames where directories cannot be exchanged.
  if (plan_dir_.empty() || (sets_.empty() && files_.size() <= 1)) return true;
  std::vector<PlannedSwitch> planned;
  for (const auto& set : sets_) {
    planned.push_back({true, absolute(system_, set->final_dir), absolute(system_, set->temp_dir),
                       absolute(system_, previous_name(parent_of(set->final_dir),
                                                       name_of(set->final_dir))),
                       inode_of(system_, set->temp_dir), inode_of(system_, set->final_dir)});
  }
  for (const auto& file : files_) {
    planned.push_back(
        {false, absolute(system_, file->final_path), absolute(system_, file->temp_path),
         absolute(system_, previous_name(parent_of(file->final_path), name_of(file->final_path))),
         inode_of(system_, file->temp_path), inode_of(system_, file->final_path)});
  }
  return operation(error) && plan_.write(system_, plan_dir_, planned, error);
}

namespace {

// How a commit that failed left the installation: what its last message
// says, made from it once the switches are all made or put back.
struct CommitEnd {
  bool switched = false;      // a switch had been made before the failure
  bool left_changes = false;  // and one of them could not be put back
  std::vector<std::string> unsynced;  // put back, but its directory not synced
};

std::string summary_of(const CommitEnd& end) {
  std::string summary;
  if (end.left_changes) {
    summary = "everything else is as it was";
  } else if (!end.switched) {
    summary = "nothing was switched in: the installation is as it was";
  } else {
    summary = "what was switched in was put back: the installation is as it was";
  }
  if (!end.unsynced.empty()) {
    std::string list;
    for (size_t i = 0; i < end.unsynced.size(); ++i) {
      list += (i == 0 ? "" : i + 1 == end.unsynced.size() ? " and " : ", ") + end.unsynced[i];
    }
    summary += " (but " + list + ": until the system writes " +
               (end.unsynced.size() == 1 ? "it" : "them") +
               " out, a crash could bring back the new files)";
  }
  return summary;
}

}  // namespace

bool PendingFiles::commit(std::vector<std::string>& errors) {
  left_changes_ = false;
  if (!sync_and_close(errors)) {
    discard();
    errors.push_back(summary_of({}));
    return false;
  }
  // From the plan to the last switch, a signal waits: the switches are all
  // made or all put back before it takes effect.
  const std::unique_ptr<InterruptsHold> held = system_.hold_interrupts();
  const auto say_interrupted = [&](const std::string& what) {
    if (const int signal_number = held->pending()) {
      std::fprintf(stderr, "talven-book: %s came while the new files were switched in; %s\n",
                   system_.signal_name(signal_number).c_str(), what.c_str());
    }
  };
  std::string error;
  if (!write_plan(&error)) {
    errors.push_back(error);
    errors.push_back(summary_of({}));
    discard();
    say_interrupted(errors.back());
    return false;
  }
  // Sets first, then single files, each switch recorded so that a later
  // failure can put it back.
  std::vector<Step> steps;
  bool ok = true;
  const auto interrupted = [&] {
    if (ok && held->pending() != 0) {
      ok = false;
      error = "interrupted by " + system_.signal_name(held->pending());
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
    CommitEnd end;
    end.switched = !steps.empty();
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
      const Undone undone = undo(*it);
      if (!undone.put_back) {
        end.left_changes = true;
        errors.push_back(undone.why);
      } else if (!undone.unsynced.empty() &&
                 std::find(end.unsynced.begin(), end.unsynced.end(), undone.unsynced) ==
                     end.unsynced.end()) {
        end.unsynced.push_back(undone.unsynced);
      }
    }
    std::string plan_error;
    plan_.remove(&plan_error);
    left_changes_ = end.left_changes;
    // The words, once every switch is put back as far as it could be.
    const std::string summary = summary_of(end);
    errors.push_back(summary);
    discard();
    say_interrupted(summary);
    return false;
  }
  // The previous generation of each set stays readable until the next
  // switch; the one before it goes now.  A replaced single file is gone
  // from view already.
  for (Step& step : steps) {
    if (step.kind == Step::kExchanged) {
      const std::string previous =
          previous_name(parent_of(step.final_path), name_of(step.final_path));
      system_.remove_tree(previous);
      system_.rename(step.other_path, previous, System::Replace::kYes);
    } else if (step.kind == Step::kReplacedFile && !step.other_path.empty()) {
      system_.remove_entry(step.other_path);
    }
  }
  discard();
  say_interrupted("the write had ended: every new file is in place");
  return true;
}

void PendingFiles::discard() {
  auto drop = [&](PendingFile& file) {
    file.fd.reset();
    if (!file.temp_path.empty()) {
      system_.remove_entry(file.temp_path);
      system_.untrack_temporary(file.temp_path);
      file.temp_path.clear();
    }
  };
  for (auto& set : sets_) {
    for (auto& file : set->files) drop(*file);
    if (system_.exists(set->temp_dir) && set->temp_dir != set->final_dir) {
      system_.remove_tree(set->temp_dir);
    }
    system_.untrack_temporary(set->temp_dir);
  }
  for (auto& file : files_) drop(*file);
  sets_.clear();
  files_.clear();
  locks_.clear();
  dir_locks_.clear();
  locked_dirs_.clear();
}

}  // namespace talven::tools
