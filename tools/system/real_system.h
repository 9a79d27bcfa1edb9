// The system the tool runs on: every call of system/system.h made of the
// system itself.
//
// One implementation per system, in files of their own by what they
// cover: files_*.cc (names, making, opening, renaming, owners), sync_*.cc,
// directory_*.cc (calls relative to a held directory), lock_*.cc,
// spill_*.cc, child_process_*.cc, clock_*.cc, tasks_*.cc (the Task
// Scheduler on Windows, through its COM interface), and interrupts (the
// process's signal handlers, system/interrupts.h), each as _posix.cc for
// Linux and the other POSIX systems and _windows.cc for Windows.  The
// command line makes one RealSystem (cli/main.cc) and passes it down; it
// holds no state of its own, so any number of them see the same system.
//
// On POSIX systems the calls are the system's own (open with O_CLOEXEC and,
// where a link must not be followed, O_NOFOLLOW; renameat2 for a rename
// that must not replace and for the exchange of two directories; flock for
// locks; O_TMPFILE for unnamed files).  On Windows names are converted to
// UTF-16 here and nowhere else (platform/windows_io.h); files are opened
// shared for reading, writing and deleting; a rename that replaces is
// MoveFileExW with MOVEFILE_REPLACE_EXISTING and MOVEFILE_WRITE_THROUGH;
// two directories cannot be exchanged in one step (ENOSYS), so a set is
// switched by two renames (commit/pending_files.h); files take the access
// list of their directory, so there are no modes, owners or groups to
// keep; a lock is a semaphore named by the file's identity; a rename waits
// a few seconds for a lookup that holds the name it replaces, or a file in
// the directory it moves, to let go; a directory's entries are flushed
// with FlushFileBuffers on its handle where it can be opened for writing,
// and left to the renames' write-through where another program holds it
// without sharing writes (wine holds every running lookup's current
// directory so) or its file system flushes no directory.
#ifndef TALVEN_TOOLS_SYSTEM_REAL_SYSTEM_H_
#define TALVEN_TOOLS_SYSTEM_REAL_SYSTEM_H_

#include "system/system.h"

namespace talven::tools {

class RealSystem final : public System {
 public:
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

  uint32_t user() override;
  uint32_t group() override;
  bool is_root() override;
  bool give(int fd, int64_t user, int64_t group) override;
  void set_mode(int fd, uint32_t mode) override;
  void set_mode_at_path(const std::string& path, uint32_t mode) override;
  bool give_group_at_path(const std::string& path, uint32_t group) override;
  uint32_t creation_mask() override;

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

  void install_interrupt_handlers() override;
  void track_temporary(const std::string& path, Temporary kind) override;
  void untrack_temporary(const std::string& path) override;
  std::unique_ptr<InterruptsHold> hold_interrupts() override;
  std::string signal_name(int signal_number) override;

  int64_t process_id() override;
  [[noreturn]] void kill_this_process() override;
  bool is_terminal(int stream) override;
  ChildResult run_child(const std::vector<std::string>& argv) override;
  ChildResult run_child_fed(const std::vector<std::string>& argv,
                            std::string_view input) override;
  std::string find_program(const std::string& name) override;

  bool has_task_scheduler() override;
  bool register_task(const std::string& name, const std::string& definition,
                     std::string* error) override;
  std::optional<bool> task_registered(const std::string& name, std::string* error) override;
  bool delete_task(const std::string& name, bool* deleted, std::string* error) override;

  int64_t now() override;
  double monotonic_seconds() override;
  uint32_t local_date_at(int64_t seconds) override;
  std::optional<int64_t> minutes_east_of_utc(int64_t seconds) override;
};

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_SYSTEM_REAL_SYSTEM_H_
