// The tools' one way to the system: every call talven-book makes of the
// file system, the clock, the terminal, its own process and the programs
// it starts goes through a System, and nothing else in tools/ calls the
// system.
//
// A System is an object, made once by the command line (cli/main.cc makes
// the real one, system/real_system.h) and passed down to whatever needs
// it; a test passes the same code an in-memory one
// (system/memory_system.h) that records every write, sync and rename, so
// what reaches the disk can be judged at every step.
//
// The calls are those of the system, in the form both systems give:
// - names are bytes (paths as the user gave them); the system's
//   implementation is the one place that converts them (to UTF-16 on
//   Windows);
// - a call that fails returns false, -1 or a closed Descriptor, and leaves
//   errno saying why, as the C library's calls do, so that messages are
//   made above it with strerror;
// - a file or directory opened is a Descriptor (system/descriptor.h),
//   closed by the System that opened it when the Descriptor goes;
// - a directory opened as a DirectoryHandle is held: every call relative
//   to it names one entry of that directory (a plain name, never a path),
//   never goes through a symbolic link at that name, and acts in that
//   directory whatever has taken its name since; on Windows the entry is
//   named by the directory's path and the name, and a reparse point (a
//   link or a junction) at the name is refused the same way, so there a
//   directory renamed away meanwhile is followed by its old name;
// - opens relative to a held directory, and `open_without_waiting`, never
//   wait on a FIFO or a device: they open without blocking, then block
//   again, and the caller tells a regular file by `status_of`.
// What both systems share (writing a whole text, reading a small file,
// removing a tree, the dates of the clock) is written once here, on top of
// the calls.
#ifndef TALVEN_TOOLS_SYSTEM_SYSTEM_H_
#define TALVEN_TOOLS_SYSTEM_SYSTEM_H_

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "system/descriptor.h"

namespace talven::tools {

// Which file a name stands for: its device and inode (on Windows its
// volume's serial number and file index).
struct FileInode {
  uint64_t device = 0;
  uint64_t inode = 0;
  // False when nothing was there.
  bool known() const { return inode != 0; }
  friend bool operator==(const FileInode&, const FileInode&) = default;
};

// What stands at a name, or is open as a descriptor.
struct FileStatus {
  enum class Type { kMissing, kFile, kDirectory, kLink, kOther };
  Type type = Type::kMissing;
  int64_t size = 0;       // bytes (a regular file's; a link's: its target's length)
  uint32_t mode = 0;      // the permission bits (07777); 0 on Windows
  uint32_t user = 0;      // the owner's user and group; 0 on Windows
  uint32_t group = 0;
  uint64_t links = 0;     // the number of names of the file
  FileInode inode;
  int64_t modified = 0;   // the last change of its data, seconds after 1970
  int64_t modified_nanoseconds = 0;  // and the nanoseconds within that second

  bool exists() const { return type != Type::kMissing; }
  bool is_file() const { return type == Type::kFile; }
  bool is_directory() const { return type == Type::kDirectory; }
  bool is_link() const { return type == Type::kLink; }
};

// A directory held open, for calls relative to it (`*_at`).
struct DirectoryHandle {
  Descriptor fd;
  std::string path;  // as it was opened, for messages (and Windows' calls)
  bool is_open() const { return fd.is_open(); }
};

// "DIR/NAME": the entry `name` of `dir` as messages name it (no separator
// is added after one that ends DIR's path; "." gives DIR itself).
std::string entry_path(const DirectoryHandle& dir, std::string_view name);

// What a lock taken without waiting came to.
enum class LockTaken {
  kHeld,    // this process holds it now
  kBusy,    // another process holds it
  kCannotOpen,  // the file or directory could not be opened (errno says why)
  kCannotLock,  // it was opened but could not be locked (errno says why)
};

// A temporary the running write tracks, removed should a signal end it.
enum class Temporary { kFile, kDirectory };

// While it lives, the signals (on Windows the console's events) that end a
// process wait; system/interrupts.h.
class InterruptsHold {
 public:
  virtual ~InterruptsHold() = default;
  // The number of a held-off signal that came since, or 0.
  virtual int pending() const = 0;
};

// What a program the tool ran did.
struct ChildResult {
  bool started = false;  // false: `output` says why it could not start
  int status = -1;       // its exit status; -1 when it was killed or not started
  // run_child: what it wrote to standard output and standard error, in the
  // order written.  run_child_fed: its standard output alone.
  std::string output;
  std::string errors;    // run_child_fed: what it wrote to standard error
};

// Whether a call goes on through a symbolic link at the name.
enum class Follow { kNo, kYes };

class System {
 public:
  virtual ~System() = default;

  // ---------------------------------------------------------------- names
  // What stands at `path` (the link itself for Follow::kNo).  Returns false
  // with errno set (and `*status` kMissing) when nothing can be found there.
  virtual bool status(const std::string& path, Follow follow, FileStatus* status) = 0;
  // The target a symbolic link at `path` names; nullopt (errno set) when it
  // is no link or cannot be read.
  virtual std::optional<std::string> link_target(const std::string& path) = 0;
  // `path` with every link on the way followed, as an absolute path;
  // nullopt (errno set) when something on the way is missing.
  virtual std::optional<std::string> canonical(const std::string& path) = 0;
  // `path` made absolute against the current directory, "." and ".."
  // resolved in its words, in the system's form (backslashes on Windows);
  // `path` itself when the current directory cannot be told.
  virtual std::string absolute(const std::string& path) = 0;
  // The entries of the directory `dir`, without "." and ".." (in the
  // system's order).  False with errno set when it cannot be read.
  virtual bool names(const std::string& dir, std::vector<std::string>* names) = 0;

  // --------------------------------------------------------------- making
  // Makes the directory `dir` (mode 0777 less the umask).  False with errno
  // set (EEXIST when the name is taken).
  virtual bool make_directory(const std::string& dir) = 0;
  // Makes a new file from `pattern`, whose last six characters "XXXXXX"
  // become a name not yet taken, opened to read and write (on Windows
  // shared for reading, writing and deleting, so it can be renamed while
  // open), and sets `pattern` to its name.
  virtual Descriptor make_temporary_file(std::string& pattern) = 0;
  // The same for a directory.
  virtual bool make_temporary_directory(std::string& pattern) = 0;
  // Makes the file `path` anew (mode 0644 less the umask), failing when
  // anything has that name, a link included; opened to read and write.
  virtual Descriptor create_new(const std::string& path) = 0;
  // A file without a name in the directory `dir`, opened for writing,
  // where the file system makes such files (errno ENOTSUP elsewhere, and
  // always on Windows).
  virtual Descriptor make_unnamed_file(const std::string& dir) = 0;
  // Gives the unnamed file `fd` the name `path`, unless it is taken
  // (errno EEXIST).
  virtual bool name_unnamed_file(const Descriptor& fd, const std::string& path) = 0;
  // A file for data that does not fit in memory, in `dir` (TMPDIR or the
  // system's directory for temporaries when `dir` is empty), that vanishes
  // when it is closed or the process ends.  Closed, with `*where` the
  // directory it was to be made in, when it cannot be made.
  virtual Descriptor make_spill_file(const std::string& dir, std::string* where) = 0;
  // Makes `path` a symbolic link to `target`, unless the name is taken
  // (errno EEXIST).
  virtual bool make_symbolic_link(const std::string& target, const std::string& path) = 0;
  // Gives the file `from` the second name `to` (a hard link).
  virtual bool hard_link(const std::string& from, const std::string& to) = 0;
  // Gives the written file `from` the name `to`, unless it is taken (errno
  // EEXIST): a second name on POSIX systems, a rename on Windows, so the
  // caller removes `from` afterwards.
  virtual bool name_if_free(const std::string& from, const std::string& to) = 0;

  // --------------------------------------------------------------- opening
  // Opens the file or directory `path` to read it (Follow::kNo: refusing a
  // link at the name, errno ELOOP).
  virtual Descriptor open_to_read(const std::string& path, Follow follow) = 0;
  // The same, but never waiting on a FIFO or a device at the name (see
  // above); for the files the tool reads back from an installation.
  virtual Descriptor open_without_waiting(const std::string& path, Follow follow) = 0;
  // Opens the directory `path` to hold it, refusing anything but a
  // directory (ENOTDIR) and, with Follow::kNo, a link at the name (ELOOP);
  // links on the way to it are followed.
  virtual DirectoryHandle open_directory(const std::string& path, Follow follow) = 0;

  // --------------------------------------------------------- replacing
  enum class Replace { kYes, kNo };
  // Renames `from` to `to`; Replace::kNo fails with EEXIST when `to` is
  // there.
  virtual bool rename(const std::string& from, const std::string& to, Replace replace) = 0;
  // Exchanges the directories `a` and `b` in one step; errno EINVAL,
  // ENOSYS or ENOTSUP where the file system (or Windows) cannot.
  virtual bool exchange(const std::string& a, const std::string& b) = 0;
  // Removes the file or link `path` (not what a link leads to).
  virtual bool remove_file(const std::string& path) = 0;
  // Removes the empty directory `path`.
  virtual bool remove_directory(const std::string& path) = 0;

  // ---------------------------------------------------------------- syncing
  // Syncs the data of the file open as `fd`.
  virtual bool sync(int fd) = 0;
  // Syncs the entries of the directory `dir`.
  virtual bool sync_directory(const std::string& dir) = 0;

  // ----------------------------------------------------------- descriptors
  // Reads up to `count` bytes; the number read, 0 at the end, -1 on an
  // error (an interrupted read goes on, up to a hundred times).
  virtual int64_t read(int fd, char* buffer, size_t count) = 0;
  // Reads up to `count` bytes at `offset`, the same way.
  virtual int64_t read_at(int fd, uint64_t offset, char* buffer, size_t count) = 0;
  // Writes up to `count` bytes; the number written, or -1.
  virtual int64_t write(int fd, const char* bytes, size_t count) = 0;
  // What is open as `fd`.
  virtual bool status_of(int fd, FileStatus* status) = 0;
  // Closes `fd` (the Descriptor's own call: nothing else closes).
  virtual void close(int fd) = 0;

  // ------------------------------------------------------------- owners
  // The running user and group (0 and 0 on Windows).
  virtual uint32_t user() = 0;
  virtual uint32_t group() = 0;
  // True when the tool runs with root's rights (never on Windows).
  virtual bool is_root() = 0;
  // Gives the file open as `fd` the user and group (-1: as it is).  True
  // when done (always on Windows, which has access lists instead).
  virtual bool give(int fd, int64_t user, int64_t group) = 0;
  // Sets the permission bits of the file open as `fd`, or at `path`.
  // Nothing on Windows.
  virtual void set_mode(int fd, uint32_t mode) = 0;
  virtual void set_mode_at_path(const std::string& path, uint32_t mode) = 0;
  // Gives the file at `path` the group `group` (nothing on Windows).
  virtual bool give_group_at_path(const std::string& path, uint32_t group) = 0;
  // The process's umask (0 on Windows).
  virtual uint32_t creation_mask() = 0;

  // ------------------------------------------------ relative to a directory
  // What the entry `name` of `dir` is, never following a link.
  virtual bool status_at(const DirectoryHandle& dir, std::string_view name,
                         FileStatus* status) = 0;
  // The entries of `dir`, without "." and "..".
  virtual bool names_at(const DirectoryHandle& dir, std::vector<std::string>* names) = 0;
  // Opens the entry `name` of `dir`, never through a link (ELOOP) and
  // never waiting on a FIFO or a device; kCreateNew makes it (mode 0644
  // less the umask), failing with EEXIST when the name is taken.
  enum class Access { kRead, kAppend, kReadCreate, kCreateNew };
  virtual Descriptor open_at(const DirectoryHandle& dir, std::string_view name,
                             Access access) = 0;
  // Opens the directory `name` of `dir` to hold it: ELOOP for a link there,
  // ENOTDIR for anything but a directory.  Its path is DIR/NAME.
  virtual DirectoryHandle open_directory_at(const DirectoryHandle& dir,
                                            std::string_view name) = 0;
  // Makes the directory `name` in `dir` (mode 0777 less the umask); EEXIST
  // when the name is taken.
  virtual bool make_directory_at(const DirectoryHandle& dir, std::string_view name) = 0;
  // Renames the entry `from` of `dir` to `to` in the same directory;
  // Replace::kNo fails with EEXIST when `to` is there.
  virtual bool rename_at(const DirectoryHandle& dir, std::string_view from,
                         std::string_view to, Replace replace) = 0;
  // Exchanges the entries `a` and `b` of `dir` in one step (EINVAL, ENOSYS
  // or ENOTSUP where that cannot be done).
  virtual bool exchange_at(const DirectoryHandle& dir, std::string_view a,
                           std::string_view b) = 0;
  // Gives the file `from` of `from_dir` (a link itself, never what it leads
  // to) the second name `to` in `to_dir`, unless it is taken (EEXIST).
  virtual bool link_at(const DirectoryHandle& from_dir, std::string_view from,
                       const DirectoryHandle& to_dir, std::string_view to) = 0;
  // Makes `name` in `dir` a symbolic link to `target` (EEXIST when taken).
  virtual bool symbolic_link_at(const std::string& target, const DirectoryHandle& dir,
                                std::string_view name) = 0;
  // The target of the link `name` of `dir`; nullopt (errno set) when it is
  // no link or cannot be read.
  virtual std::optional<std::string> link_target_at(const DirectoryHandle& dir,
                                                    std::string_view name) = 0;
  // Removes the entry `name` (a link, not what it leads to; not a
  // directory).
  virtual bool remove_at(const DirectoryHandle& dir, std::string_view name) = 0;
  // Removes the empty directory `name` of `dir`.
  virtual bool remove_directory_at(const DirectoryHandle& dir, std::string_view name) = 0;
  // Syncs the held directory's entries.
  virtual bool sync_held(const DirectoryHandle& dir) = 0;

  // ----------------------------------------------------------------- locks
  // Exclusive locks between the tool's writers, taken without waiting and
  // held until released or the process ends (system/lock.h).  On kHeld
  // `*held` is the lock's handle, for release_lock.
  virtual LockTaken lock_directory(const std::string& dir, intptr_t* held) = 0;
  virtual LockTaken lock_path(const std::string& path, intptr_t* held) = 0;
  virtual LockTaken lock_open_file(Descriptor fd, intptr_t* held) = 0;
  // Locks the entry `name` of `dir` ("." for `dir` itself), never through
  // a link (kCannotOpen with ELOOP) and never waiting on a FIFO.
  virtual LockTaken lock_at(const DirectoryHandle& dir, std::string_view name,
                            intptr_t* held) = 0;
  virtual void release_lock(intptr_t held) = 0;

  // ------------------------------------------------------------ interrupts
  // Installs the handlers that remove the tracked temporaries when a
  // signal ends the tool (once per process; system/interrupts.h).
  virtual void install_interrupt_handlers() = 0;
  virtual void track_temporary(const std::string& path, Temporary kind) = 0;
  virtual void untrack_temporary(const std::string& path) = 0;
  // Holds the signals off while the result lives.
  virtual std::unique_ptr<InterruptsHold> hold_interrupts() = 0;
  // "SIGTERM", ...: the name of what pending() gave.
  virtual std::string signal_name(int signal_number) = 0;

  // --------------------------------------------------------------- process
  virtual int64_t process_id() = 0;
  // Ends this process at once, as SIGKILL does (the tests' kill hook).
  [[noreturn]] virtual void kill_this_process() = 0;
  // True when standard output (1) or standard error (2) is a terminal.
  virtual bool is_terminal(int stream) = 0;
  // Runs `argv` (argv[0] a path or a name looked up on PATH) with this
  // process's environment and no input, and waits for it; its standard
  // output and error are collected into `output`, in the order written.
  virtual ChildResult run_child(const std::vector<std::string>& argv) = 0;
  // The same with `input` on its standard input (a file that holds it, so
  // the program reads as much of it as it likes, and never blocks this
  // one) and its standard error collected apart, into `errors`, for a
  // program whose answer and complaints must be told apart (crontab -l
  // prints the crontab, or says on standard error that there is none).
  virtual ChildResult run_child_fed(const std::vector<std::string>& argv,
                                    std::string_view input) = 0;
  // Where run_child finds the program `name` along PATH: the path of the
  // first file of that name that is executable in a directory PATH names
  // (on Windows, as the system looks a program up, ".exe" added to a name
  // without an extension); `name` itself when it names a directory too and
  // is such a file there; "" when there is none.
  virtual std::string find_program(const std::string& name) = 0;

  // ----------------------------------------------------------- daily tasks
  // The system's own scheduler of the running user's tasks (Windows' Task
  // Scheduler): none on POSIX systems, where the daily update is a systemd
  // timer or a crontab line (setup/schedule.h), and these calls fail.
  virtual bool has_task_scheduler() = 0;
  // Registers the task `name` (in the scheduler's top folder) from the task
  // definition `definition` (the scheduler's XML, as UTF-8), replacing one
  // of that name, to run as the running user while logged on.  False with
  // `*error` set to the scheduler's own words when it refuses.
  virtual bool register_task(const std::string& name, const std::string& definition,
                             std::string* error) = 0;
  // Whether the task `name` is registered; nullopt with `*error` set when
  // the scheduler cannot be asked.
  virtual std::optional<bool> task_registered(const std::string& name, std::string* error) = 0;
  // Deletes the task `name`.  True when it is gone, with `*deleted` saying
  // whether it was there; false with `*error` set.
  virtual bool delete_task(const std::string& name, bool* deleted, std::string* error) = 0;

  // ----------------------------------------------------------------- clock
  // Seconds after 1970, now.
  virtual int64_t now() = 0;
  // Seconds on a clock that only goes forward, for how long a step took.
  virtual double monotonic_seconds() = 0;
  // The local date (YYYYMMDD) at `seconds` after 1970; 0 when the system
  // cannot tell.
  virtual uint32_t local_date_at(int64_t seconds) = 0;
  // How many minutes the local time zone is ahead of UTC at `seconds`;
  // nullopt when the system cannot tell.
  virtual std::optional<int64_t> minutes_east_of_utc(int64_t seconds) = 0;

  // ------------------------------------------ written once, on the calls above
  // Writes all of `bytes` to `fd` (a cut write goes on).  False with errno
  // set when a write fails.
  bool write_all(int fd, std::string_view bytes);
  // The whole text of the file open as `fd`, read from where it stands;
  // nullopt when a read fails or it holds more than `most` bytes.
  std::optional<std::string> read_all(int fd, size_t most = SIZE_MAX);
  // Removes the file, link or empty directory `path`.  False with errno
  // set when it cannot (ENOENT when nothing is there).
  bool remove_entry(const std::string& path);
  // Removes `path` and everything below it (a link, not what it leads to).
  // True when nothing is left there.
  bool remove_tree(const std::string& path);
  // The bytes of the regular files at and below `path`.
  int64_t tree_size(const std::string& path);
  // Makes `dir` and its missing parents, as `mkdir -p` does (nothing is
  // synced).  True when `dir` is a directory now; false with errno set.
  bool make_directory_tree(const std::string& dir);
  // Removes the entry `name` of `dir` and everything below it, each
  // directory opened relative to the one above it, never through a link.
  // True when nothing is left there.
  bool remove_tree_at(const DirectoryHandle& dir, std::string_view name);
  // The bytes of the regular files at and below the entry `name` of `dir`,
  // found as remove_tree_at finds them.
  int64_t tree_size_at(const DirectoryHandle& dir, std::string_view name);
  // Makes a new file in `dir` named `stem` and six characters that make the
  // name unique ("XXXXXX" in `stem` is not needed), opened to write, and
  // sets `*name` to its name; never through a link.  Closed (errno set)
  // when no name can be taken.
  Descriptor make_temporary_file_at(const DirectoryHandle& dir, const std::string& stem,
                                    std::string* name);
  // The same for a directory.
  bool make_temporary_directory_at(const DirectoryHandle& dir, const std::string& stem,
                                   std::string* name);
  // Opens the file `path` to read it, never waiting on a FIFO or a device
  // there: anything but a regular file is refused.  Closed, with `error`
  // set ("PATH: reason", "PATH is not a regular file ..."), when it cannot
  // be opened (errno as the open left it: ENOENT when nothing is there) or
  // is no regular file (errno EISDIR for a directory, EINVAL otherwise).
  Descriptor open_regular_file(const std::string& path, Follow follow, std::string* error);
  // True when `a` and `b` (links followed) are the same file.
  bool same_file(const std::string& a, const std::string& b);
  // Shorthands of `status`.
  bool exists(const std::string& path, Follow follow = Follow::kYes);
  bool is_directory(const std::string& path, Follow follow = Follow::kYes);
  bool is_file(const std::string& path, Follow follow = Follow::kYes);
  // Today's local date as YYYYMMDD; 0 when the system cannot tell.
  uint32_t local_date() { return local_date_at(now()); }
  // The minute of the local day (0 to 1439) that is `utc_minute` of today's
  // UTC day, as the local time zone stands now.
  int local_minute_of_utc(int utc_minute);
};

// `seconds` after 1970 as a UTC date and time, "2024-01-08 10:31:02 UTC".
std::string utc_time_text(int64_t seconds);

// The errno a call leaves when another program holds the file open so that
// it cannot be replaced or removed (on Windows a sharing violation, which
// the C library would call "Permission denied").
inline constexpr int kErrorInUse = EBUSY;

// The words for the errno `error`, for a message: strerror's, but for
// kErrorInUse where the system has its own (system/words.h).
std::string error_text(int error);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_SYSTEM_SYSTEM_H_
