// Test support: temporary installations and whole runs of the program.
//
// An Installation is a temporary directory holding a copy of the built
// program, its configuration file, a station file, a message file whose
// texts are short markers (so a test can read which message was printed),
// and whatever books and WP files a test adds.  `run` starts the program
// there and returns its standard output and exit status.
//
// The support has a form for each system (installation_posix.cc,
// installation_windows.cc); paths are the system's own: on Windows a
// temporary directory is "C:\...\talven-test-XXXXXX", and a test that
// composes a path from one gets backslashes and a drive.
#ifndef TALVEN_TESTING_INSTALLATION_H_
#define TALVEN_TESTING_INSTALLATION_H_

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace talven::testing {

// The system's directory separator in the paths below ('/', or '\\' on
// Windows), the separator of the entries of PATH (':', or ';'), and the
// file name of the program ("talven", or "talven.exe").
extern const char kDirSeparator;
extern const char kPathListSeparator;
extern const char* const kProgramFile;

// True in the Windows build.  Tests of what only one system does skip
// themselves on the other with the reason.
bool host_is_windows();

// True when the tests run as the superuser, whom no permission stops
// (never on Windows, whose permissions are access lists).
bool is_superuser();

// The entries joined into a PATH value with kPathListSeparator.
std::string search_path(const std::vector<std::string>& dirs);

// `path`, an absolute path of this system, as the program's configuration
// would name it the DOS way: with a drive and backslashes ("C:" put in
// front on POSIX systems, where the program drops it again).
std::string as_dos_path(const std::string& path);

// `path` as the book tool names a ROOT it is given: absolute and lexically
// normal, so with the system's own separators (on Windows '\\' for '/'),
// without a trailing one.  On POSIX systems a test's own paths are that
// already.
std::string normal_path(const std::string& path);

// `name` (which may hold '/') in the directory `dir`, joined as the system
// joins the parts of a path and lists a directory's files ("DIR/NAME", on
// Windows with every separator '\\').
std::string in_dir(const std::string& dir, const std::string& name);

// The environment variables that make `home` the user's default directory
// of the configuration (platform/config_places.h), and the default
// configuration file there: on POSIX systems XDG_CONFIG_HOME=HOME and
// HOME/talven/talven.CFG, on Windows APPDATA=HOME and HOME\\talven\\talven.CFG.
struct UserDefault {
  std::vector<std::string> env;
  std::string config;
};
UserDefault user_default_in(const std::string& home);

// Sets the environment variable `name` of this process to `value`, or
// removes it when `value` is null.
void set_environment(const std::string& name, const char* value);

// A directory made for one test and removed with everything in it.
struct TempDir {
  std::string path;
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

// Writes `contents` to `path` byte for byte, creating parent directories.
void write_file(const std::string& path, const std::string& contents);
// Writes a file of `size` bytes whose last bytes are `tail` and whose
// other bytes are a hole: they read as zero bytes and take no room on the
// disk, so a test can have a file of gigabytes.
void write_sparse_file(const std::string& path, int64_t size,
                       const std::string& tail);
// Copies every file and directory below `from` into the directory `to`
// (made when missing), replacing files of the same name.  (The C++
// library's recursive copy of MinGW-w64 refuses a `to` that exists.)
void copy_tree(const std::string& from, const std::string& to);
// The contents of `path`, or the empty string when it cannot be read.
std::string read_file(const std::string& path);
// Contents of every regular file below `dir`, by path.
std::map<std::string, std::string> snapshot_files(const std::string& dir);

struct RunResult {
  // Everything written to standard output, read as a host program reads it
  // in text mode: on Windows every CR LF is a line feed (`raw_out` holds
  // the bytes as they were written); elsewhere the bytes as written.
  std::string out;
  std::string raw_out;
  std::string err;   // everything written to standard error, read as `out` is
  int status = -1;   // exit status; -1 when killed or not started
  // Killed: by a signal on POSIX systems; on Windows, where a process that
  // is ended from outside has the exit status its killer gives, ended with
  // 137 (what a shell reports for SIGKILL, and what the book tool's kill
  // hook gives), whose status is then 137.
  bool killed = false;
  bool timed_out = false;
  double seconds = 0;
};

// Runs `program` with `args` after argument 0 (which is `program` itself) in
// `cwd`, with PATH set to `path_env` and the variables of `extra_env`
// ("NAME=VALUE"), and waits at most `timeout_seconds`, after which it is
// killed (`timed_out`).  A process that cannot be started gives status -1
// and the reason in `err`.  A program this machine cannot execute (a built
// program of a cross build) is started through the build's emulator, when
// it has one (see emulator_command).
RunResult run_process(const std::string& program,
                      const std::vector<std::string>& args,
                      const std::string& cwd, const std::string& path_env,
                      double timeout_seconds = 10,
                      const std::vector<std::string>& extra_env = {});

// The bytes `raw` read in text mode, as RunResult::out holds them: on
// Windows every CR LF becomes a line feed; elsewhere `raw` as it is.
std::string text_mode_reading(const std::string& raw);

// Copies the built program into the directory `dir` under kProgramFile and
// returns the copy's path.
std::string copy_program(const std::string& dir);

// The system's directories of programs, as PATH names them
// ("/usr/bin:/bin" on POSIX systems).
std::string tool_search_path();

// Arguments for /bin/sh that run `program` with `args` with its standard
// output on `device` (such as /dev/full, on which every write fails)
// instead of the pipe run_process reads: the shell sends its own output
// there and then becomes `program` (through the emulator in a cross build),
// so the status is the program's.
//   run_process("/bin/sh", output_to("/dev/full", program, args), ...)
std::vector<std::string> output_to(const std::string& device, const std::string& program,
                                   const std::vector<std::string>& args);

// The start of a shell command line that runs the built `program`: its
// path, after the emulator's words in a cross build (see emulator_command),
// since a shell hands a program of another processor to the kernel, which
// runs it only where it has been told of the emulator.
std::string shell_start(const std::string& program);

// True when a shell starts the built programs by their paths alone, as a
// line the user pastes or a crontab line does: always in a native build;
// in a cross build only where the kernel itself hands such programs to the
// emulator.  Found by trying it.
bool shell_starts_built_programs();

// Runs the built talven-book with `args` in `cwd`, as a user would, with
// PATH set to tool_search_path() and the variables of `extra_env`.
RunResult run_book_tool(const std::vector<std::string>& args,
                        const std::string& cwd = "/",
                        const std::vector<std::string>& extra_env = {},
                        double timeout_seconds = 120);

// Makes the zip archive `zip` (a path; a relative one is taken from `dir`)
// anew with the zip command run in `dir`, holding `files` (paths relative to
// `dir`, as the archive names them; a directory gives its own entry "NAME/"
// and not its contents; "-0" stores the files after it uncompressed).
// Throws std::runtime_error when zip fails.
void make_zip(const std::string& dir, const std::string& zip,
              const std::vector<std::string>& files);

// The words that start a program through the emulator the built programs
// of a cross build run under (qemu-user for another processor, wine for
// Windows), before the program's own path; empty when the built programs
// run on this machine.  Under wine the tests themselves run in the
// emulator, and start the programs as Windows does.
std::vector<std::string> emulator_command();

// True in a build with AddressSanitizer, whose runs are many times slower
// and reserve more address space than a memory limit allows.
bool built_with_sanitizers();

// How long a whole run may take before a test calls it hung: `seconds`, or
// five times that in a build with sanitizers, whose runs are many times
// slower on a small machine, or three times that where the built programs
// run under an emulator, which translates each program anew at every start
// (about 20 ms a run before the program does anything) or, wine, starts it
// through its server.
double hang_limit(double seconds);

// The marker message file: lines 1 to 12 "M1 ".."M12", 13 to 18 "L13".."L18",
// then blocks 2 to 10 "B2".."B9" and the heading "HEAD $O".
extern const char* const kMarkerMessages;

// Puts the built program at `program`: on POSIX systems a link to it where
// the file system allows one, otherwise (and always on Windows) a copy.
void link_or_copy_program(const std::string& program);

struct Installation {
  TempDir dir;
  std::string root;     // dir.path + kDirSeparator
  std::string program;  // root + kProgramFile

  // Lays out: the program (a copy of the built one), talven.CFG naming
  // STATION.DAT, the book root `root` and MSG.TXT; STATION.DAT with own call
  // N0CALL and WP home `root`; MSG.TXT = kMarkerMessages.
  Installation();

  std::string path(const std::string& relative) const { return root + relative; }
  void write(const std::string& relative, const std::string& contents) const {
    write_file(path(relative), contents);
  }
  // Runs the program copy with four placeholder arguments and `call`.
  RunResult lookup(const std::string& call) const;
  // Runs the program copy with exactly these arguments after argument 0.
  RunResult run(const std::vector<std::string>& args) const;
};

// Runs `body` with standard output sent to a temporary file and returns what
// it wrote, byte for byte (on Windows before any text-mode translation).
// File descriptor 1 is given back whatever `body` throws (the exception then
// goes on to the caller).
std::string capture_stdout(const std::function<void()>& body);

// A new temporary file for one capture, opened for reading and writing in
// binary mode and deleted when it is closed (or at once, where the system
// allows that): returns its descriptor.  Throws std::runtime_error when it
// cannot be made.
int open_capture_file();

}  // namespace talven::testing

#endif  // TALVEN_TESTING_INSTALLATION_H_
