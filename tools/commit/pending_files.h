// Files written beside their final place and switched into it together.
//
// An installation is read by lookups at any moment, so a write must never
// let a reader see half of it.  Every file is written under a hidden name
// beside its final place and synced; nothing is switched in before every
// file of the write is complete.  Then:
// - a *set* (the US book with its index in CALLBK/, the two WP files in
//   wp/) is a directory made anew beside the one it replaces, holding the
//   new files and links to the directory's other files, and switched in
//   with one atomic exchange of the two directories.  A reader opens the
//   set's directory once and its files through it, so it reads the old set
//   or the new one, never a mix.  The previous generation stays readable
//   as ".NAME.previous" until the next switch of that set removes it.
//   Where the file system cannot exchange, the old directory is renamed
//   away and the new one into its place: a reader in between finds no
//   directory (a failure notice, never a wrong answer), and the commit says
//   so.
// - a *single file* (a DX book, a configuration file) replaces its place
//   with one rename.
// A switch that fails puts back every switch made before it, so a commit
// is all or nothing, and the messages say exactly what is in place.  While
// the switches are made the signals that end a process are held off; one
// that comes before the last switch has them put back, and the write ends
// as the signal would, the installation as it was.  Against what cannot be
// held off (SIGKILL, a crash), a write of more than one switch first
// records its plan in the directory given by `plan_in` (commit/
// switch_plan.h), and the next command puts back what it finds switched.
// Data is synced before a switch and the directory after it; directories
// made are synced with their parents.  A replaced file keeps its mode and
// group, and everything made takes the installation's owner (system/
// owner.h) when root runs the write.  A write never goes through a
// symbolic link, except where the set's directory or a file opened with
// Links::kFollowOwners is a link of the owner's to a file of the owner's:
// the write then goes where the link points.  The hidden names of a write
// carry its process number and stay locked while it runs, so the next
// write removes those whose writer is gone, and `check` can list them.
//
// Every directory a write goes into is held open from the moment it is
// first named, and every file made, renamed, linked or removed there is
// named relative to it (system/guarded_directory.h): a directory below
// the one given to `plan_in` (ROOT) is reached from ROOT one name at a
// time, never through a link, so one swapped for a link while the write
// runs is refused, never followed; the directory an owner's link leads to
// is opened by its path and must be the owner's.  Each is checked for its
// owner and mode before anything is written in it.  Ownership is given
// only to what the write made.
//
// Calling sequence, one PendingFiles for one write:
//   PendingFiles pending(system, faults, owner);
//   pending.plan_in(ROOT);               optional; before the first open
//   PendingFile* f = pending.open(PATH, &error);          any number of
//   PendingFile* g = pending.open_in_set(DIR, NAME, &error);   each, each
//                                        file once, in any order
//   PendingFiles::write(*f, bytes);      any number, in any order
//   pending.commit(errors);              once, after the last write
//   pending.notes(), pending.left_changes()   after commit
// The PendingFiles owns every PendingFile it gave out (the pointers last
// as long as it does); the System must outlive it.  What each failure
// leaves:
// - an open that fails returns nullptr and leaves nothing of that file;
//   the files opened before stay pending, and the caller either goes on
//   or lets the object go;
// - a write that fails is remembered in its file: commit reports it and
//   switches nothing in;
// - commit failing before the first switch (a sync, the plan) switches
//   nothing in; failing after it puts back every switch made, in the
//   reverse order, and says so in its last message (left_changes() when
//   one could not be put back, which the messages name);
// - a PendingFiles destroyed without a commit (a refusal, an exception)
//   removes its temporaries;
// - a process killed meanwhile leaves its temporaries, which the next write
//   in that directory removes, and, when killed among the switches, its
//   plan, by which the next command puts back what was switched
//   (commit/switch_plan.h).
#ifndef TALVEN_TOOLS_COMMIT_PENDING_FILES_H_
#define TALVEN_TOOLS_COMMIT_PENDING_FILES_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commit/switch_plan.h"
#include "system/lock.h"
#include "system/owner.h"
#include "system/system.h"
#include "system/temporaries.h"

namespace talven::tools {

// Test hooks: the Nth file operation of a write (a directory made, a file
// opened or synced, a switch, a link removed, ...) kills the process, or
// fails as a disk error would.  0 is never.
struct FaultPlan {
  int64_t kill_at = 0;
  int64_t fail_at = 0;
  // Switches sets as on a file system that cannot exchange directories.
  bool no_exchange = false;
};

// TALVEN_BOOK_KILL_AT, TALVEN_BOOK_FAIL_AT and TALVEN_BOOK_NO_EXCHANGE from
// the environment, for the tests that stop a write at each of its steps.
FaultPlan fault_plan_from_environment();

struct PendingFile {
  std::string final_path;  // where the file goes (a link's target for links)
  std::string temp_path;   // where it is written meanwhile
  Descriptor fd;           // open on temp_path until the commit syncs it
  std::string buffer;      // bytes written but not yet handed to the system
  bool failed = false;     // a write failed; `error` says why
  std::string error;
  System* system = nullptr;
  // The names of final_path and temp_path in the directory the write holds.
  std::string name;
  std::string temp_name;
};

// A write of files that are switched in together.
class PendingFiles {
 public:
  // Every call goes to `system`, which must outlive the object.
  // Everything the write makes is given to `owner` (when root runs it;
  // the running user when none is given), and links are followed only
  // where they are the owner's.
  explicit PendingFiles(System& system, FaultPlan faults = {},
                        std::optional<Owner> owner = std::nullopt);
  PendingFiles(const PendingFiles&) = delete;
  PendingFiles& operator=(const PendingFiles&) = delete;
  // Removes the temporary files of a write that was not committed.
  ~PendingFiles();

  // The directory the plan of the switches is written in (the
  // installation's), from which every directory below it is reached;
  // without one no plan is written, and each directory is opened by its
  // path.  Before the first open.
  void plan_in(std::string dir) { plan_dir_ = std::move(dir); }

  // A single file that replaces `final_path` by one rename.  Makes the
  // parent directory when missing and removes the stale temporaries there.
  // Returns the file, or nullptr with `error` set (also when `final_path`
  // is a symbolic link that `links` does not let the write follow, or a
  // directory on the way is a link, or not the owner's; see above).
  PendingFile* open(const std::string& final_path, std::string* error,
                    Links links = Links::kRefuse);

  // File `name` of the set in directory `set_dir`, which is switched in as
  // a whole.  Makes the set's parent directory when missing.  Returns the
  // file, or nullptr with `error` set (when `set_dir` is a link that is not
  // the owner's, or leads to a directory that is not; and when `name` in
  // the current set is a link: the set switches as a directory, so the
  // link would be lost).
  PendingFile* open_in_set(const std::string& set_dir, const std::string& name,
                           std::string* error);

  // Appends bytes (handed to the system in pieces of kBuffer bytes); a
  // failure is remembered in the file and reported by `commit`.
  static void write(PendingFile& file, std::string_view bytes);
  static constexpr size_t kBuffer = size_t{1} << 16;

  // Flushes, syncs and closes every file, then switches each set and file
  // into place.  Returns true when everything is in place.  Otherwise
  // returns false with one message per failure in `errors`, the last of
  // them saying what is in place now; every switch made is put back as far
  // as the system allows, and the temporary files are removed.
  bool commit(std::vector<std::string>& errors);

  // What a successful commit did beyond the plain switches (a set switched
  // without an atomic exchange), one message each.
  const std::vector<std::string>& notes() const { return notes_; }

  // After a failed commit: true when a switch could not be put back, so a
  // new file stays in place (the messages name it).
  bool left_changes() const { return left_changes_; }

 private:
  struct Place;
  struct Set;
  struct Step;
  struct Undone;
  bool operation(std::string* error);
  Place* place_of(const std::string& dir, bool linked, std::string* error);
  std::string through_link(const Place& place, const std::string& target,
                           const std::string& given) const;
  void adopt(int fd, const DirectoryHandle& dir, const std::string& like,
             unsigned fallback_mode) const;
  std::unique_ptr<PendingFile> open_temporary(const DirectoryHandle& dir,
                                              const std::string& stem,
                                              const DirectoryHandle& like_dir,
                                              const std::string& name,
                                              const std::string& final_path, std::string* error);
  bool sync_and_close(std::vector<std::string>& errors);
  bool write_plan(std::string* error);
  bool switch_set(Set& set, Step& step, std::string* error);
  bool switch_file(PendingFile& file, Place& place, Step& step, std::string* error);
  Undone undo(Step& step);
  void discard();

  System& system_;
  FaultPlan faults_;
  Owner owner_;
  std::string plan_dir_;
  DirectoryHandle anchor_;  // plan_dir_, held once it is first used
  SwitchPlan plan_;
  bool left_changes_ = false;
  int64_t operations_ = 0;
  std::vector<std::unique_ptr<Place>> places_;  // the directories written in, locked
  std::vector<std::unique_ptr<Set>> sets_;
  std::vector<std::unique_ptr<PendingFile>> files_;  // single files
  // The place of each of files_, and the owner's link it was reached by.
  std::vector<std::pair<Place*, std::string>> file_places_;
  std::vector<Lock> locks_;  // held on the temporaries
  std::vector<std::string> notes_;
};

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_COMMIT_PENDING_FILES_H_
