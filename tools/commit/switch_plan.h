// The plan of a write's switches, kept while they are made, so that a
// write stopped among them (SIGKILL, a crash, a power loss) is rolled back
// by the next talven-book command that writes in the installation.
//
// A write that switches more than one set or file into place (the books of
// one build), or a set that may need two renames, first writes its plan as
// ".talven-book-plan.PID" in the installation's directory ROOT: the
// installation's own identity (ROOT's device and inode), and for each
// switch the directory it is made in (a path below ROOT, or the directory
// an owner's link below ROOT leads into, with that directory's identity),
// the names there of the new set or file, of where it waits and of where
// the old one is kept meanwhile, and which files the new and the old one
// are (device and inode, so that what a switch did can be told afterwards
// from the files themselves).  The plan is synced with its directory
// before the first switch, stays locked while its writer runs, and is
// removed once every switch is made, or put back: that removal is the
// moment the write is done.  Until then a lookup may find some sets or
// books of the stopped write new and others old, each of them whole.
//
// A plan is the writer's own record, never an instruction from the disk:
// a plan whose writer is gone is acted on only when
// - it is a regular file of one name (never a link, a FIFO or a hard
//   link), its owner is ROOT's owner (or root), and it may be written by
//   nobody else than ROOT may (its mode is not group- or world-writable
//   unless ROOT's is);
// - the runner is ROOT's owner or root;
// - it names this installation (a copy of ROOT, `cp -a` taken while a
//   write switched, carries the original's plan, which is never applied to
//   the copy);
// - every name in it is a plain name of the form the writer makes
//   (NAME, .NAME.tmp-PID-XXXXXX, .NAME.previous), in a directory reached
//   from ROOT one name at a time, never through a link (or through the
//   owner's link, whose directory must be the one the plan names, and the
//   owner's);
// and then only what the files show the write did is undone (a name is
// acted on only when it holds the file the plan names).  Anything else is
// reported by name and left alone.
//
// Calling sequence (PendingFiles::commit makes it): `write` once before the
// first switch, the switches, `remove` once after the last switch or after
// they were all put back; a plan that cannot be written leaves nothing
// and nothing is switched; one that cannot be removed is rolled back by
// the next command, which then finds nothing to put back when the write
// had put everything back itself.
#ifndef TALVEN_TOOLS_COMMIT_SWITCH_PLAN_H_
#define TALVEN_TOOLS_COMMIT_SWITCH_PLAN_H_

#include <cstdint>
#include <string>
#include <vector>

#include "system/lock.h"
#include "system/owner.h"
#include "system/system.h"

namespace talven::tools {

// The device and inode of what `path` names (system/system.h FileInode;
// not following a link); unknown when nothing is there.
FileInode inode_of(System& system, const std::string& path);

// The device and inode of the entry `name` of `dir` (not following a
// link); unknown when nothing is there.
FileInode inode_at(System& system, const DirectoryHandle& dir, std::string_view name);

// One switch of a write, as planned before it is made.
struct PlannedSwitch {
  bool set = false;  // a set's directory; else a single file
  // The directory the switch is made in: `dir` below the plan's directory
  // ("" for that one itself, names separated by '/'); or, when `through`
  // is not empty, the directory that the owner's link `through` (a path
  // below the plan's directory) leads into, which is `dir_inode`.
  std::string dir;
  std::string through;
  FileInode dir_inode;
  std::string final_name;     // where the new set or file goes
  std::string waiting_name;   // where it is before its switch
  std::string previous_name;  // where the old one is kept while the write runs
  FileInode fresh;  // the new set or file
  FileInode old;    // the one it replaces; unknown when none
};

// The plan of the running write.
class SwitchPlan {
 public:
  // Writes the plan of `switches` into the installation held as `dir`
  // (naming its identity), given to `owner` when root runs the write,
  // syncs it and the directory, and holds it locked.  Returns false with
  // `error` set when it cannot; nothing is left then.  The plan keeps
  // `system` and `dir` until it is removed.
  bool write(System& system, const DirectoryHandle& dir, const Owner& owner,
             const std::vector<PlannedSwitch>& switches, std::string* error);

  // Removes the plan and syncs its directory: the write is over.  Returns
  // false with `error` set when the removal or the sync fails (a plan
  // left then is rolled back by the next command, whose rollback finds
  // nothing to put back when the write put everything back itself).
  bool remove(std::string* error);

  bool written() const { return !name_.empty(); }

 private:
  System* system_ = nullptr;
  const DirectoryHandle* dir_ = nullptr;
  std::string name_;
  Descriptor fd_;
  Lock lock_;  // of the plan, while the write runs
};

// True when `name` (a file name) is the name of a plan.
bool is_plan_name(const std::string& name);

// What to do with the plans of stopped writes.
enum class StoppedWrites {
  kReport,    // only say what was found (check and status without --repair)
  kRollBack,  // put back what they switched in
};

// A plan found, and what became of it.
struct StoppedWrite {
  enum class Kind {
    kRolledBack,  // put back (or found to have switched nothing in); gone
    kStopped,     // kReport: a write stopped among its switches, left so
    kLeftAlone,   // not fit to act on, or not this runner's to act on
  };
  Kind kind = Kind::kRolledBack;
  std::string plan;     // its path
  // What was found and done, in words; kStopped: after the plan's path
  // and ": " ("a write stopped ... left this plan: ..."), the others whole.
  std::string message;
};

// The plans in the installation `dir` whose writer is gone: with
// kRollBack each one fit to act on (see above) is rolled back (each switch
// made is put back, the new files and the plan removed) and said so; with
// kReport each is said, with the command that puts it back (`repair`, the
// words of the command, as "talven-book check ROOT --repair").  A plan not
// fit to act on is said and left alone, either way, and so is every plan
// when the runner is neither ROOT's owner nor root.  Returns one entry per
// plan found, its message saying what was put back, or that nothing had
// been switched in; and, where a switch could not be put back, what stays
// and why.  Empty when there is no such plan (or `dir` cannot be read).
std::vector<StoppedWrite> stopped_writes(System& system, const std::string& dir,
                                         StoppedWrites what, const std::string& repair);

// The messages of stopped_writes(system, dir, kRollBack, ""), one a plan.
std::vector<std::string> roll_back_stopped_writes(System& system, const std::string& dir);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_COMMIT_SWITCH_PLAN_H_
