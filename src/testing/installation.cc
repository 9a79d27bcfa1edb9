#include "testing/installation.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace talven::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "talven-test-XXXXXX").string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path = buf.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path, ec);
}

void write_file(const std::string& path, const std::string& contents) {
  fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

void write_sparse_file(const std::string& path, int64_t size,
                       const std::string& tail) {
  write_file(path, "");
  fs::resize_file(path, static_cast<uintmax_t>(size));
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(size - static_cast<int64_t>(tail.size()));
  out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::map<std::string, std::string> snapshot_files(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) files[entry.path().string()] = read_file(entry.path().string());
  }
  return files;
}

RunResult run_process(const std::string& program,
                      const std::vector<std::string>& args,
                      const std::string& cwd, const std::string& path_env,
                      double timeout_seconds,
                      const std::vector<std::string>& extra_env) {
  RunResult result;
  int out_pipe[2];
  int err_pipe[2];
  if (pipe(out_pipe) != 0) {
    result.err = std::string("pipe: ") + std::strerror(errno);
    return result;
  }
  if (pipe(err_pipe) != 0) {
    result.err = std::string("pipe: ") + std::strerror(errno);
    close(out_pipe[0]);
    close(out_pipe[1]);
    return result;
  }
  // Everything the child needs is made before the fork.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> env_text = {"PATH=" + path_env};
  env_text.insert(env_text.end(), extra_env.begin(), extra_env.end());
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  // A program this machine cannot execute (ENOEXEC) is given to the
  // emulator, whose own argument 0 is its path.
  std::vector<std::string> emulator = emulator_command();
  std::vector<char*> emulated_argv;
  for (std::string& word : emulator) emulated_argv.push_back(word.data());
  if (!emulated_argv.empty()) emulated_argv.insert(emulated_argv.end(), argv.begin(), argv.end());
  auto started = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) {
    result.err = std::string("fork: ") + std::strerror(errno);
    for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
    return result;
  }
  if (pid == 0) {
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    close(out_pipe[0]);
    close(err_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    execve(program.c_str(), argv.data(), envp.data());
    if (errno == ENOEXEC && !emulated_argv.empty()) {
      execve(emulated_argv[0], emulated_argv.data(), envp.data());
    }
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  int open_fds = 2;
  char buf[65536];
  while (open_fds > 0) {
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    int wait_ms = static_cast<int>((timeout_seconds - elapsed) * 1000);
    if (wait_ms <= 0) {
      result.timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    int ready = poll(fds, 2, wait_ms);
    if (ready < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_fds;
      } else {
        (i == 0 ? result.out : result.err).append(buf, static_cast<size_t>(n));
      }
    }
  }
  for (auto& f : fds) {
    if (f.fd >= 0) close(f.fd);
  }
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (!result.timed_out && WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  return result;
}

std::vector<std::string> output_to(const std::string& device, const std::string& program,
                                   const std::vector<std::string>& args) {
  std::vector<std::string> shell = {"-c", "exec >\"$1\" && shift && exec \"$@\"", "sh",
                                    device};
  const std::vector<std::string> emulator = emulator_command();
  shell.insert(shell.end(), emulator.begin(), emulator.end());
  shell.push_back(program);
  shell.insert(shell.end(), args.begin(), args.end());
  return shell;
}

std::string shell_start(const std::string& program) {
  std::string start;
  for (const std::string& word : emulator_command()) start += word + " ";
  return start + program;
}

bool shell_starts_built_programs() {
  if (emulator_command().empty()) return true;
  // The shell's status is 126 when the kernel refuses the program's format.
  const RunResult tried = run_process("/bin/sh", {"-c", "exec \"$0\" >/dev/null 2>&1", TALVEN_BINARY},
                                      "/", "/usr/bin:/bin", hang_limit(10));
  return tried.status != 126 && tried.status != 127 && tried.status != -1;
}

RunResult run_book_tool(const std::vector<std::string>& args,
                        const std::string& cwd,
                        const std::vector<std::string>& extra_env,
                        double timeout_seconds) {
  return run_process(TALVEN_BOOK_BINARY, args, cwd, "/usr/bin:/bin",
                     hang_limit(timeout_seconds), extra_env);
}

void make_zip(const std::string& dir, const std::string& zip,
              const std::vector<std::string>& files) {
  const std::string path = fs::path(zip).is_absolute() ? zip : dir + "/" + zip;
  std::error_code ec;
  fs::remove(path, ec);
  std::vector<std::string> args = {"-q", "-X", path};
  args.insert(args.end(), files.begin(), files.end());
  const RunResult made = run_process("/usr/bin/zip", args, dir, "/usr/bin:/bin", hang_limit(60));
  if (made.status != 0) {
    throw std::runtime_error("zip " + path + " failed (status " + std::to_string(made.status) +
                             "): " + made.err);
  }
}

std::vector<std::string> emulator_command() {
  std::vector<std::string> words;
#ifdef TALVEN_TEST_EMULATOR
  // The build gives the command as words separated by spaces.
  std::istringstream command(TALVEN_TEST_EMULATOR);
  for (std::string word; command >> word;) words.push_back(word);
#endif
  return words;
}

bool built_with_sanitizers() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

double hang_limit(double seconds) {
  if (built_with_sanitizers()) return seconds * 5;
  if (!emulator_command().empty()) return seconds * 3;
  return seconds;
}

const char* const kMarkerMessages =
    "M1\nM2\nM3\nM4\nM5\nM6\nM7\nM8\nM9\nM10\nM11\nM12\n"
    "L13\nL14\nL15\nL16\nL17\nL18\n"
    "#\nB2\n#\nB3\n#\nB4\n#\nB5\n#\nB6\n#\nB7\n#\nB8\n#\nB9\n#\nHEAD $O\n";

Installation::Installation() : root(dir.path + "/") {
  std::string program = root + "talven";
  if (link(TALVEN_BINARY, program.c_str()) != 0) {
    fs::copy_file(TALVEN_BINARY, program, fs::copy_options::overwrite_existing);
  }
  chmod(program.c_str(), 0755);
  write("talven.CFG", root + "STATION.DAT\n" + root + "\n" + root + "MSG.TXT\n");
  write("STATION.DAT", "N0CALL\n\n\nTEXT C\n" + root + "\n");
  write("MSG.TXT", kMarkerMessages);
}

RunResult Installation::lookup(const std::string& call) const {
  return run({"A", "B", "C", "D", call});
}

RunResult Installation::run(const std::vector<std::string>& args) const {
  return run_process(root + "talven", args, root, "/nonexistent");
}

namespace {

// Sends file descriptor 1 to `fd` for as long as it lives.
class StdoutRedirect {
 public:
  explicit StdoutRedirect(int fd) : saved_(dup(1)) {
    std::fflush(stdout);
    dup2(fd, 1);
  }
  ~StdoutRedirect() {
    std::fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
  }
  StdoutRedirect(const StdoutRedirect&) = delete;
  StdoutRedirect& operator=(const StdoutRedirect&) = delete;

 private:
  int saved_;
};

}  // namespace

std::string capture_stdout(const std::function<void()>& body) {
  char name[] = "/tmp/talven-capture-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  unlink(name);
  {
    StdoutRedirect redirect(fd);
    try {
      body();
    } catch (...) {
      close(fd);
      throw;
    }
  }
  std::string out;
  lseek(fd, 0, SEEK_SET);
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  close(fd);
  return out;
}

}  // namespace talven::testing
