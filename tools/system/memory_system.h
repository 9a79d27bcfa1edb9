// A System held in memory that knows what has reached the disk: for the
// tests that judge a write by what a crash at any moment would leave.
//
// The file system is a tree of inodes, as the disk's: a regular file
// holds its data and the data last synced; a directory holds its entries
// and the entries last synced; a symbolic link holds its target (durable
// with its entry).  A write changes the data only; a sync of the file
// makes its data durable, never its name; a name made, renamed, linked or
// removed changes its directory's entries only, durable once that
// directory is synced.  So `crashed()` is the file system a power loss now
// would leave: every file with its synced data, every directory with its
// synced entries, and whatever those no longer reach gone.  That is the
// weakest file system a POSIX program may rely on, and ext4 without
// `data=journal` or XFS come close to it.
//
// Every call that changes the tree or makes something durable (a write, a
// sync, a name made, renamed or removed, a mode or owner given) counts as
// one step: `on_step`, when set, is called after each, so a test can take
// `crashed()` at every step of a write.  `steps()` names each in order
// ("write /r/.A.tmp-4242-abcdef", "sync /r", "rename /r/x /r/y").
//
// Paths are absolute, separated by '/' (or '\', the separator of the
// Windows form that a path made normal takes there).  There is one process (4242), one
// user and group (1000), a umask of 022, no terminal, no child process
// and a clock that stands at `clock`; locks are held per file until
// released; signals never come.  Files cannot be made without a name.
// Calling sequence: make one, lay out the old files with `put_file` and
// `put_directory` (durable at once), set `on_step`, run the code under
// test on it, and judge `crashed()` or `file_text` / `names_below`.
#ifndef TALVEN_TOOLS_SYSTEM_MEMORY_SYSTEM_H_
#define TALVEN_TOOLS_SYSTEM_MEMORY_SYSTEM_H_

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "system/system.h"

namespace talven::tools {

class MemorySystem final : public System {
 public:
  MemorySystem();
  // A copy shares nothing with the original; its open files and locks
  // are not copied (a crash ends every process).
  MemorySystem(const MemorySystem& other);
  MemorySystem& operator=(const MemorySystem&) = delete;
  ~MemorySystem() override;

  // ------------------------------------------------------- for the tests
  // Makes the directory `path` and its parents, durable.
  void put_directory(const std::string& path);
  // Makes the file `path` (its directory too) holding `text`, durable.
  void put_file(const std::string& path, const std::string& text);
  // The text of the regular file `path` (links followed); nullopt when
  // there is none.
  std::optional<std::string> file_text(const std::string& path);
  // The paths of every regular file and link at and below `path`, each
  // with its text (a link: "-> TARGET"), in order of path.
  std::map<std::string, std::string> names_below(const std::string& path);
  // What a crash now would leave: only what was synced, as a new system.
  MemorySystem crashed() const;
  // Called after every step.
  std::function<void()> on_step;
  // Each step so far, in words.
  const std::vector<std::string>& steps() const { return steps_; }
  // The seconds after 1970 that `now` gives.
  int64_t clock = 1700000000;
  // Whether it has a scheduler of tasks, as Windows has, and the tasks
  // registered there, by name, with their definitions.
  bool task_scheduler = false;
  std::map<std::string, std::string> tasks;

  // ---------------------------------------------------------- the System
  bool status(const std::string& path, Follow follow, FileStatus* status) override;
  std::optional<std::string> link_target(const std::string& path) override;
  std::optional<std::string> canonical(const std::string& path) override;
  std::string absolute(const std::string& path) override;
  bool names(const std::string& dir, std::vector<std::string>* names) override;

  bool make_directory(const std::string& dir) override;
  Descriptor make_temporary_file(std::string& pattern) override;
  bool make_temporary_directory(std::string& pattern) override;
  Descriptor create_new(const std::string& path) override;
  Descriptor make_unnamed_file(const std::string& dir) override;
  bool name_unnamed_file(const Descriptor& fd, const std::string& path) override;
  Descriptor make_spill_file(const std::string& dir, std::string* where) override;
  bool make_symbolic_link(const std::string& target, const std::string& path) override;
  bool hard_link(const std::string& from, const std::string& to) override;
  bool name_if_free(const std::string& from, const std::string& to) override;

  Descriptor open_to_read(const std::string& path, Follow follow) override;
  Descriptor open_without_waiting(const std::string& path, Follow follow) override;
  DirectoryHandle open_directory(const std::string& path, Follow follow) override;

  bool rename(const std::string& from, const std::string& to, Replace replace) override;
  bool exchange(const std::string& a, const std::string& b) override;
  bool remove_file(const std::string& path) override;
  bool remove_directory(const std::string& path) override;

  bool sync(int fd) override;
  bool sync_directory(const std::string& dir) override;

  int64_t read(int fd, char* buffer, size_t count) override;
  int64_t read_at(int fd, uint64_t offset, char* buffer, size_t count) override;
  int64_t write(int fd, const char* bytes, size_t count) override;
  bool status_of(int fd, FileStatus* status) override;
  void close(int fd) override;

  uint32_t user() override { return kUser; }
  uint32_t group() override { return kUser; }
  bool is_root() override { return false; }
  bool give(int fd, int64_t user, int64_t group) override;
  void set_mode(int fd, uint32_t mode) override;
  void set_mode_at_path(const std::string& path, uint32_t mode) override;
  bool give_group_at_path(const std::string& path, uint32_t group) override;
  uint32_t creation_mask() override { return 022; }

  bool status_at(const DirectoryHandle& dir, std::string_view name, FileStatus* status) override;
  bool names_at(const DirectoryHandle& dir, std::vector<std::string>* names) override;
  Descriptor open_at(const DirectoryHandle& dir, std::string_view name, Access access) override;
  DirectoryHandle open_directory_at(const DirectoryHandle& dir, std::string_view name) override;
  bool make_directory_at(const DirectoryHandle& dir, std::string_view name) override;
  bool rename_at(const DirectoryHandle& dir, std::string_view from, std::string_view to,
                 Replace replace) override;
  bool exchange_at(const DirectoryHandle& dir, std::string_view a, std::string_view b) override;
  bool link_at(const DirectoryHandle& from_dir, std::string_view from,
               const DirectoryHandle& to_dir, std::string_view to) override;
  bool symbolic_link_at(const std::string& target, const DirectoryHandle& dir,
                        std::string_view name) override;
  std::optional<std::string> link_target_at(const DirectoryHandle& dir,
                                            std::string_view name) override;
  bool remove_at(const DirectoryHandle& dir, std::string_view name) override;
  bool remove_directory_at(const DirectoryHandle& dir, std::string_view name) override;
  bool sync_held(const DirectoryHandle& dir) override;

  LockTaken lock_directory(const std::string& dir, intptr_t* held) override;
  LockTaken lock_path(const std::string& path, intptr_t* held) override;
  LockTaken lock_open_file(Descriptor fd, intptr_t* held) override;
  LockTaken lock_at(const DirectoryHandle& dir, std::string_view name, intptr_t* held) override;
  void release_lock(intptr_t held) override;

  void install_interrupt_handlers() override {}
  void track_temporary(const std::string&, Temporary) override {}
  void untrack_temporary(const std::string&) override {}
  std::unique_ptr<InterruptsHold> hold_interrupts() override;
  std::string signal_name(int signal_number) override;

  int64_t process_id() override { return 4242; }
  [[noreturn]] void kill_this_process() override;
  bool is_terminal(int) override { return false; }
  ChildResult run_child(const std::vector<std::string>& argv) override;
  ChildResult run_child_fed(const std::vector<std::string>& argv,
                            std::string_view input) override;
  std::string find_program(const std::string& name) override;
  bool has_task_scheduler() override { return task_scheduler; }
  bool register_task(const std::string& name, const std::string& definition,
                     std::string* error) override;
  std::optional<bool> task_registered(const std::string& name, std::string* error) override;
  bool delete_task(const std::string& name, bool* deleted, std::string* error) override;

  int64_t now() override { return clock; }
  double monotonic_seconds() override { return 0; }
  uint32_t local_date_at(int64_t) override { return 20231114; }
  std::optional<int64_t> minutes_east_of_utc(int64_t) override { return 0; }

 private:
  static constexpr uint32_t kUser = 1000;
  struct Inode;
  struct Open;
  using Id = uint64_t;

  // The inode `path` names (links followed but the last when `follow` is
  // kNo); 0 with errno set when there is none.
  Id find(const std::string& path, Follow follow);
  // The directory that holds `path` and the last part of it; false with
  // errno set when the directory is missing.
  bool parent(const std::string& path, Id* dir, std::string* name);
  // The inode the last part of `path` names in its directory (not
  // followed), with the directory and the name; 0 with errno set when
  // there is none (`*dir` 0 too when the directory is missing).
  Id entry(const std::string& path, Id* dir, std::string* name);
  // True when the directory of `path` is there and the name is free
  // (EEXIST when it is taken).
  bool free_name(const std::string& path, Id* dir, std::string* name);
  Id make(FileStatus::Type type);
  void fill(Id id, FileStatus* status) const;
  // Enters `id` as `name` of `dir` (not durable), counting its links.
  void enter(Id dir, const std::string& name, Id id);
  void drop_entry(Id dir, const std::string& name);
  Descriptor open_id(Id id, bool append);
  // Takes the lock of `id` unless it is held.
  LockTaken take_lock(Id id, intptr_t* held);
  void step(const std::string& what);
  // The path now of the entry `name` (a plain name, or "." for the
  // directory itself) of the directory `dir` holds; "" with errno set when
  // there is none.
  std::string held_entry(const DirectoryHandle& dir, std::string_view name);
  // A directory's path; a file's first path found from the root ("" when
  // it has no name left).
  std::string path_of(Id id) const;
  std::string path_of_file(Id id) const;
  void collect(Id id, const std::string& path, std::map<std::string, std::string>& out);

  std::map<Id, std::unique_ptr<Inode>> inodes_;
  Id next_id_ = 2;  // 1 is the root
  std::map<int, Open> open_;
  int next_fd_ = 3;
  std::map<Id, intptr_t> locks_;  // held locks by inode
  intptr_t next_lock_ = 1;
  uint64_t temporary_count_ = 0;
  std::vector<std::string> steps_;
};

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_SYSTEM_MEMORY_SYSTEM_H_
