// The plan of a write's switches, kept while they are made, so that a
// write stopped among them (SIGKILL, a crash, a power loss) is rolled back
// by the next talven-book command.
//
// A write that switches more than one set or file into place (the books of
// one build), or a set that may need two renames, first writes its plan as
// ".talven-book-plan.PID" in the installation's directory: for each switch
// where the new set or file waits, where it goes, where the old one is kept
// meanwhile, and which files the new and the old one are (device and
// inode, so that what a switch did can be told afterwards from the files
// themselves).  The plan is synced with its directory before the first
// switch, stays locked while its writer runs, and is removed once every
// switch is made, or put back: that removal is the moment the write is
// done.  A plan whose writer is gone was left by a write stopped among its
// switches; `roll_back_stopped_writes` then puts back every switch it
// finds made, in the reverse order, removes the new files, the plan last,
// and says what it did.  Until then a lookup may find some sets or books
// of the stopped write new and others old, each of them whole.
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
#include "system/system.h"

namespace talven::tools {

// The device and inode of what `path` names (system/system.h FileInode;
// not following a link); unknown when nothing is there.
FileInode inode_of(System& system, const std::string& path);

// One switch of a write, as planned before it is made.  Paths are absolute.
struct PlannedSwitch {
  bool set = false;           // a set's directory; else a single file
  std::string final_path;     // where the new set or file goes
  std::string waiting_path;   // where it is before its switch
  std::string previous_path;  // where the old one is kept while the write runs
  FileInode fresh;         // the new set or file
  FileInode old;           // the one it replaces; unknown when none
};

// The plan of the running write.
class SwitchPlan {
 public:
  // Writes the plan of `switches` into the directory `dir`, syncs it and
  // the directory, and holds it locked.  Returns false with `error` set
  // when it cannot; nothing is left then.
  // The plan keeps `system` until it is removed.
  bool write(System& system, const std::string& dir, const std::vector<PlannedSwitch>& switches,
             std::string* error);

  // Removes the plan and syncs its directory: the write is over.  Returns
  // false with `error` set when the removal or the sync fails (a plan
  // left then is rolled back by the next command, whose rollback finds
  // nothing to put back when the write put everything back itself).
  bool remove(std::string* error);

  bool written() const { return !path_.empty(); }

 private:
  System* system_ = nullptr;
  std::string path_;
  Descriptor fd_;
  Lock lock_;  // of the plan, while the write runs
};

// True when `name` (a file name) is the name of a plan.
bool is_plan_name(const std::string& name);

// Rolls back every write stopped among its switches whose plan is in the
// directory `dir` (and whose writer is gone): each switch made is put
// back, the new files and the plan are removed.  Returns one message per
// plan found: what was put back, or that nothing had been switched in;
// and, where a switch could not be put back, what stays and why.  Empty
// when there is no such plan (or `dir` cannot be read).
std::vector<std::string> roll_back_stopped_writes(System& system, const std::string& dir);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_COMMIT_SWITCH_PLAN_H_
