#include "commit/pending_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "base/decimal.h"
#include "commit/switch_plan.h"
#include "system/guarded_directory.h"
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

// A directory the write goes into: held from the moment it is first named,
// checked, and locked against other writers.
struct PendingFiles::Place {
  std::string path;       // as messages name it
  DirectoryHandle dir;
  FileInode inode;
  // Below the plan's directory: the names on the way ("" for that one).
  bool below = false;
  std::string relative;
  Lock lock;
};

// A set being made: the directory it replaces and the one made beside it,
// both in `place`.
struct PendingFiles::Set {
  std::string final_dir;  // where the set goes (a link's target for links)
  std::string temp_dir;   // where it is made meanwhile
  Place* place = nullptr;
  std::string through;    // the owner's link it was reached by, for the plan
  std::string name;       // of final_dir in the place
  std::string temp_name;  // of temp_dir in the place
  DirectoryHandle temp;   // temp_dir, held
  DirectoryHandle current;  // the set it replaces, held (closed when none)
  std::vector<std::unique_ptr<PendingFile>> files;
};

// What one switch did, so that it can be put back.
struct PendingFiles::Step {
  enum Kind { kExchanged, kRenamedAway, kNewSet, kReplacedFile, kNewFile } kind;
  bool done = false;       // the switch itself happened
  Place* place = nullptr;
  std::string name;        // of the new set or file in the place
  std::string other_name;  // the old set or file, under a hidden name ("" when
                           // it could not be kept)
  std::string final_path;  // for messages
  std::string other_path;
};

PendingFiles::PendingFiles(System& system, FaultPlan faults, std::optional<Owner> owner)
    : system_(system), faults_(faults), owner_(owner.value_or(running_user(system))) {
  system_.install_interrupt_handlers();
}

// Gives `fd` the mode and group of the entry `like` of `dir` (never
// followed), or, when there is none, `fallback_mode` less the umask; and
// the owner.
void PendingFiles::adopt(int fd, const DirectoryHandle& dir, const std::string& like,
                         unsigned fallback_mode) const {
  FileStatus st;
  if (dir.is_open() && system_.status_at(dir, like, &st) && !st.is_link()) {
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

// The place `dir` (a link's target when `linked`), held, checked and
// locked; the same place for a directory named again by another path.
PendingFiles::Place* PendingFiles::place_of(const std::string& dir, bool linked,
                                            std::string* error) {
  for (const auto& place : places_) {
    if (place->path == dir) return place.get();
  }
  auto place = std::make_unique<Place>();
  place->path = dir;
  std::optional<std::string> relative;
  if (!plan_dir_.empty()) {
    if (!anchor_.is_open()) {
      // Made when missing, as any directory of the write's.
      if (!make_directories(system_, plan_dir_, error, owner_)) return nullptr;
      anchor_ = open_directory_path(system_, plan_dir_, error);
      if (!anchor_.is_open()) return nullptr;
      // The installation held is the owner's: one whose name was given to
      // another user's directory meanwhile is refused.
      if (owner_.known) {
        if (std::string why = directory_refusal(system_, anchor_, owner_, Trust::kByPath,
                                                mode_of(system_, anchor_));
            !why.empty()) {
          anchor_ = DirectoryHandle();
          *error = why;
          return nullptr;
        }
      }
    }
    relative = relative_below(absolute(system_, plan_dir_), absolute(system_, dir));
  }
  if (relative) {
    // Reached from the installation one name at a time, never through a
    // link; a directory missing is made.
    place->dir = open_below(system_, anchor_, *relative, owner_, true, error);
    if (!place->dir.is_open()) return nullptr;
    place->dir.path = dir;
    place->below = true;
    place->relative = *relative;
  } else {
    // Opened by its path: what an owner's link leads to must be the
    // owner's; another directory (no plan: a unit directory, a dump's) the
    // owner's, the running user's or root's.
    if (!linked && !make_directories(system_, dir, error, owner_)) return nullptr;
    place->dir = system_.open_directory(dir, linked ? Follow::kNo : Follow::kYes);
    if (!place->dir.is_open()) {
      *error = errno == ELOOP ? refused_link(system_, dir) : describe("open the directory", dir);
      return nullptr;
    }
    const std::string why = directory_refusal(system_, place->dir, owner_,
                                              linked ? Trust::kByPath : Trust::kReached,
                                              anchor_.is_open() ? mode_of(system_, anchor_) : 0);
    if (!why.empty()) {
      *error = why;
      return nullptr;
    }
  }
  place->inode = inode_at(system_, place->dir, ".");
  // One directory named by two paths is one place, locked once.
  for (const auto& held : places_) {
    if (held->inode == place->inode) return held.get();
  }
  switch (place->lock.lock_at(system_, place->dir, ".", error)) {
    case Lock::Taken::kHeld: break;
    case Lock::Taken::kBusy:
      *error = "another talven-book is writing in " + dir + "; try again when it is done";
      return nullptr;
    case Lock::Taken::kFailed: return nullptr;
  }
  remove_stale_temporaries_at(system_, place->dir);
  places_.push_back(std::move(place));
  return places_.back().get();
}

// The path below the plan's directory of the owner's link `given` that
// led to `target` in `place`, for a place not below that directory; ""
// otherwise.
std::string PendingFiles::through_link(const Place& place, const std::string& target,
                                       const std::string& given) const {
  if (place.below || target == given || plan_dir_.empty()) return "";
  return relative_below(absolute(system_, plan_dir_), absolute(system_, given)).value_or("");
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

// Opens a temporary `stem` + six characters in `dir` (made anew: a name
// that is taken, by a link too, is never opened), takes its lock, gives it
// the mode, group and owner of `like` in `like_dir` (`adopt`), and returns
// the file.
std::unique_ptr<PendingFile> PendingFiles::open_temporary(const DirectoryHandle& dir,
                                                          const std::string& stem,
                                                          const DirectoryHandle& like_dir,
                                                          const std::string& name,
                                                          const std::string& final_path,
                                                          std::string* error) {
  auto file = std::make_unique<PendingFile>();
  file->final_path = final_path;
  file->name = name;
  file->system = &system_;
  file->fd = system_.make_temporary_file_at(dir, stem, &file->temp_name);
  if (!file->fd.is_open()) {
    *error = describe("write a temporary file beside", final_path);
    return nullptr;
  }
  // The lock stays after the file is closed, until the write is over.
  Lock lock;
  std::string unused;
  if (lock.lock_at(system_, dir, file->temp_name, &unused) == Lock::Taken::kHeld) {
    locks_.push_back(std::move(lock));
  }
  adopt(file->fd.get(), like_dir, name, 0666);
  file->temp_path = entry_path(dir, file->temp_name);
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
  Place* place = place_of(parent_of(target), target != final_path, error);
  if (place == nullptr) return nullptr;
  const std::string name = name_of(target);
  std::unique_ptr<PendingFile> file =
      open_temporary(place->dir, temporary_stem(system_, name), place->dir, name, target, error);
  if (!file) return nullptr;
  files_.push_back(std::move(file));
  file_places_.emplace_back(place, through_link(*place, target, final_path));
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
    Place* place = place_of(parent_of(target_dir), target_dir != set_dir, error);
    if (place == nullptr) return nullptr;
    auto fresh = std::make_unique<Set>();
    fresh->final_dir = target_dir;
    fresh->place = place;
    fresh->through = through_link(*place, target_dir, set_dir);
    fresh->name = name_of(target_dir);
    FileStatus there;
    if (system_.status_at(place->dir, fresh->name, &there)) {
      if (!there.is_directory()) {
        *error = target_dir + " is not a directory; the files of a set live in one";
        return nullptr;
      }
      fresh->current = system_.open_directory_at(place->dir, fresh->name);
      if (!fresh->current.is_open()) {
        *error = errno == ELOOP ? refused_link(system_, target_dir)
                                : describe("open the directory", target_dir);
        return nullptr;
      }
    }
    if (!system_.make_temporary_directory_at(place->dir, temporary_stem(system_, fresh->name),
                                             &fresh->temp_name)) {
      *error = describe("make a directory beside", target_dir);
      return nullptr;
    }
    fresh->temp_dir = entry_path(place->dir, fresh->temp_name);
    system_.track_temporary(fresh->temp_dir, Temporary::kDirectory);
    fresh->temp = system_.open_directory_at(place->dir, fresh->temp_name);
    if (!fresh->temp.is_open()) {
      *error = describe("open the directory", fresh->temp_dir);
      system_.remove_directory_at(place->dir, fresh->temp_name);
      system_.untrack_temporary(fresh->temp_dir);
      return nullptr;
    }
    Lock lock;
    std::string unused;
    if (lock.lock_at(system_, place->dir, fresh->temp_name, &unused) == Lock::Taken::kHeld) {
      locks_.push_back(std::move(lock));
    }
    // The new set's directory takes the old one's mode and group.
    adopt(fresh->temp.fd.get(), place->dir, fresh->name, 0777);
    sets_.push_back(std::move(fresh));
    set = sets_.back().get();
  }
  const std::string current = set->final_dir + "/" + name;
  FileStatus there;
  if (set->current.is_open() && system_.status_at(set->current, name, &there) &&
      there.is_link()) {
    *error = current + " is a symbolic link; " + name +
             " is switched in with the other files of " + set->final_dir +
             " as one directory, so make " + set->final_dir +
             " itself the link instead";
    return nullptr;
  }
  if (!operation(error)) return nullptr;
  std::unique_ptr<PendingFile> file =
      open_temporary(set->temp, name + ".", set->current, name, current, error);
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
      const std::string placed = set->temp_dir + "/" + file->name;
      std::string error;
      if (!operation(&error) ||
          !system_.rename_at(set->temp, file->temp_name, file->name, System::Replace::kYes)) {
        errors.push_back(error.empty() ? describe("rename", file->temp_path) : error);
        return false;
      }
      system_.untrack_temporary(file->temp_path);
      file->temp_path = placed;
      file->temp_name = file->name;
      system_.track_temporary(placed, Temporary::kFile);
    }
    std::vector<std::string> entries;
    if (set->current.is_open()) system_.names_at(set->current, &entries);
    for (const std::string& entry_name : entries) {
      const std::string entry = joined(set->final_dir, entry_name);
      FileStatus st;
      if (system_.status_at(set->temp, entry_name, &st)) continue;
      system_.status_at(set->current, entry_name, &st);
      bool linked = false;
      if (st.is_link()) {
        const std::optional<std::string> target = system_.link_target_at(set->current, entry_name);
        linked = target && system_.symbolic_link_at(*target, set->temp, entry_name);
      } else if (st.is_file()) {
        linked = system_.link_at(set->current, entry_name, set->temp, entry_name);
      } else {
        notes_.push_back(entry + " is not a file; the new " + set->final_dir +
                         " does not hold it (it stays in " +
                         previous_name(parent_of(set->final_dir), set->name) + ")");
        continue;
      }
      if (!linked) {
        errors.push_back("cannot keep " + entry + " in the new " + set->final_dir + ": " +
                         error_text(errno));
        return false;
      }
    }
    std::string error;
    if (!operation(&error)) {
      errors.push_back(error);
      return false;
    }
    if (!system_.sync_held(set->temp)) {
      errors.push_back(describe("sync the directory", set->temp_dir));
      return false;
    }
  }
  return true;
}

namespace {

// The hidden name of the previous generation of the entry `name`.
std::string previous_entry(const std::string& name) { return "." + name + ".previous"; }

}  // namespace

bool PendingFiles::switch_set(Set& set, Step& step, std::string* error) {
  Place& place = *set.place;
  const std::string previous = previous_entry(set.name);
  step.place = &place;
  step.name = set.name;
  step.final_path = set.final_dir;
  FileStatus there;
  if (!system_.status_at(place.dir, set.name, &there)) {
    if (!operation(error) ||
        !system_.rename_at(place.dir, set.temp_name, set.name, System::Replace::kNo)) {
      if (error->empty()) *error = describe("rename into place", set.final_dir);
      return false;
    }
    step.kind = Step::kNewSet;
    step.done = true;
    step.other_name.clear();
  } else {
    if (!operation(error)) return false;
    const bool exchanged = faults_.no_exchange
                               ? (errno = EINVAL, false)
                               : system_.exchange_at(place.dir, set.temp_name, set.name);
    if (exchanged) {
      step.kind = Step::kExchanged;
      step.done = true;
      step.other_name = set.temp_name;  // holds the old set now
      step.other_path = set.temp_dir;
    } else if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
      // No exchange here: the old set is renamed away first, so a reader in
      // between finds no directory rather than a mix.
      system_.remove_tree_at(place.dir, previous);
      if (!system_.rename_at(place.dir, set.name, previous, System::Replace::kYes)) {
        *error = describe("rename away", set.final_dir);
        return false;
      }
      // A write stopped here leaves no set in place; its plan has the next
      // command rename the old one back.
      if (!operation(error) ||
          !system_.rename_at(place.dir, set.temp_name, set.name, System::Replace::kYes)) {
        if (error->empty()) *error = describe("rename into place", set.final_dir);
        system_.rename_at(place.dir, previous, set.name, System::Replace::kYes);
        return false;
      }
      notes_.push_back(set.final_dir + " was switched by two renames: this file system "
                       "cannot exchange two directories in one step, so a lookup in "
                       "between could have found no files (never a mix of old and new)");
      step.kind = Step::kRenamedAway;
      step.done = true;
      step.other_name = previous;
      step.other_path = previous_name(parent_of(set.final_dir), set.name);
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
  if (!operation(error)) return false;
  if (!system_.sync_held(place.dir)) {
    *error = describe("sync the directory", place.path);
    return false;
  }
  return true;
}

bool PendingFiles::switch_file(PendingFile& file, Place& place, Step& step, std::string* error) {
  const std::string previous = previous_entry(file.name);
  step.place = &place;
  step.name = file.name;
  step.final_path = file.final_path;
  FileStatus there;
  const bool replaces = system_.status_at(place.dir, file.name, &there);
  bool kept = false;
  if (replaces) {
    // The old file stays reachable under a hidden name while the commit
    // runs, so a later failure can put it back (where the file system has
    // no hard links, it cannot be, and the commit says so if it must).
    system_.remove_tree_at(place.dir, previous);
    if (!operation(error)) return false;
    kept = system_.link_at(place.dir, file.name, place.dir, previous);
  }
  if (!operation(error) ||
      !system_.rename_at(place.dir, file.temp_name, file.name, System::Replace::kYes)) {
    if (error->empty()) *error = describe("rename into place", file.final_path);
    if (kept) system_.remove_at(place.dir, previous);
    return false;
  }
  system_.untrack_temporary(file.temp_path);
  file.temp_path.clear();
  step.kind = replaces ? Step::kReplacedFile : Step::kNewFile;
  step.done = true;
  step.other_name = kept ? previous : "";
  step.other_path = kept ? previous_name(parent_of(file.final_path), file.name) : "";
  if (!operation(error)) return false;
  if (!system_.sync_held(place.dir)) {
    *error = describe("sync the directory", place.path);
    return false;
  }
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
  const DirectoryHandle& dir = step.place->dir;
  switch (step.kind) {
    case Step::kExchanged:
      result.put_back = system_.exchange_at(dir, step.other_name, step.name);
      if (!result.put_back) {
        result.why = "the new " + step.final_path + " stays in place: the old one, in " +
                     step.other_path + ", cannot be exchanged back: " + reason();
      }
      break;
    case Step::kRenamedAway:
    case Step::kNewSet: {
      std::string away;
      if (!system_.make_temporary_directory_at(dir, temporary_stem(system_, step.name), &away) ||
          !system_.remove_directory_at(dir, away) ||
          !system_.rename_at(dir, step.name, away, System::Replace::kYes)) {
        result.why = "the new " + step.final_path + " stays in place: it cannot be renamed "
                     "away: " + reason();
        break;
      }
      system_.remove_tree_at(dir, away);
      if (step.kind == Step::kRenamedAway &&
          !system_.rename_at(dir, step.other_name, step.name, System::Replace::kYes)) {
        result.why = step.final_path + " is missing: the old one stays in " + step.other_path +
                     " and cannot be renamed back: " + reason();
        break;
      }
      result.put_back = true;
      break;
    }
    case Step::kReplacedFile:
      if (step.other_name.empty()) {
        result.why = "the new " + step.final_path + " stays in place: this file system kept no "
                     "second name of the old one to put it back by";
      } else if (!system_.rename_at(dir, step.other_name, step.name, System::Replace::kYes)) {
        result.why = "the new " + step.final_path + " stays in place: the old one, in " +
                     step.other_path + ", cannot be renamed back: " + reason();
      } else {
        result.put_back = true;
      }
      break;
    case Step::kNewFile:
      result.put_back = system_.remove_at(dir, step.name);
      if (!result.put_back) {
        result.why = "the new " + step.final_path + " stays: it cannot be removed: " + reason();
      }
      break;
  }
  if (result.put_back && !system_.sync_held(dir)) {
    result.unsynced = describe("sync the directory", step.place->path);
  }
  return result;
}

bool PendingFiles::write_plan(std::string* error) {
  // One rename of one file is all or nothing by itself; a set may take two
  // renames where directories cannot be exchanged.
  if (plan_dir_.empty() || (sets_.empty() && files_.size() <= 1)) return true;
  std::vector<PlannedSwitch> planned;
  // Where a switch is made, as the plan names it: below the installation,
  // or through the owner's link below it.
  const auto place_in_plan = [&](const Place& place, const std::string& through,
                                 PlannedSwitch& s) {
    if (place.below) {
      s.dir = place.relative;
      return true;
    }
    if (through.empty()) return false;
    s.through = through;
    s.dir_inode = place.inode;
    return true;
  };
  for (const auto& set : sets_) {
    PlannedSwitch s{true, "", "", {}, set->name, set->temp_name, previous_entry(set->name),
                    inode_at(system_, set->place->dir, set->temp_name),
                    inode_at(system_, set->place->dir, set->name)};
    if (!place_in_plan(*set->place, set->through, s)) {
      *error = set->final_dir + " is outside " + plan_dir_ + ", so its switch cannot be planned";
      return false;
    }
    planned.push_back(s);
  }
  for (size_t i = 0; i < files_.size(); ++i) {
    const PendingFile& file = *files_[i];
    const Place& place = *file_places_[i].first;
    PlannedSwitch s{false, "", "", {}, file.name, file.temp_name, previous_entry(file.name),
                    inode_at(system_, place.dir, file.temp_name),
                    inode_at(system_, place.dir, file.name)};
    if (!place_in_plan(place, file_places_[i].second, s)) {
      *error = file.final_path + " is outside " + plan_dir_ + ", so its switch cannot be planned";
      return false;
    }
    planned.push_back(s);
  }
  return operation(error) && plan_.write(system_, anchor_, owner_, planned, error);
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
    ok = switch_file(*files_[i], *file_places_[i].first, step, &error);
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
    const DirectoryHandle& dir = step.place->dir;
    if (step.kind == Step::kExchanged) {
      const std::string previous = previous_entry(step.name);
      system_.remove_tree_at(dir, previous);
      system_.rename_at(dir, step.other_name, previous, System::Replace::kYes);
    } else if (step.kind == Step::kReplacedFile && !step.other_name.empty()) {
      system_.remove_at(dir, step.other_name);
    }
  }
  discard();
  say_interrupted("the write had ended: every new file is in place");
  return true;
}

void PendingFiles::discard() {
  auto drop = [&](PendingFile& file, const DirectoryHandle& dir) {
    file.fd.reset();
    if (!file.temp_path.empty()) {
      system_.remove_at(dir, file.temp_name);
      system_.untrack_temporary(file.temp_path);
      file.temp_path.clear();
    }
  };
  for (auto& set : sets_) {
    for (auto& file : set->files) drop(*file, set->temp);
    // The new set's directory, where it is still under its hidden name (a
    // set not switched in, or put back); never what an exchange left
    // there in its place.
    const bool waiting = set->temp.is_open() &&
                         inode_at(system_, set->place->dir, set->temp_name) ==
                             inode_at(system_, set->temp, ".");
    set->temp = DirectoryHandle();
    set->current = DirectoryHandle();
    if (waiting) system_.remove_tree_at(set->place->dir, set->temp_name);
    system_.untrack_temporary(set->temp_dir);
  }
  for (size_t i = 0; i < files_.size(); ++i) drop(*files_[i], file_places_[i].first->dir);
  sets_.clear();
  files_.clear();
  file_places_.clear();
  locks_.clear();
  places_.clear();
}

}  // namespace talven::tools
