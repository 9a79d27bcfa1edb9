#include "testing/installation.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace talven::testing {

// The POSIX forms of the test support.

namespace fs = std::filesystem;

const char kDirSeparator = '/';
const char kPathListSeparator = ':';
const char* const kProgramFile = "talven";

bool host_is_windows() { return false; }

bool is_superuser() { return geteuid() == 0; }

UserDefault user_default_in(const std::string& home) {
  return {{"XDG_CONFIG_HOME=" + home}, home + "/talven/talven.CFG"};
}

void set_environment(const std::string& name, const char* value) {
  if (value != nullptr) {
    setenv(name.c_str(), value, 1);
  } else {
    unsetenv(name.c_str());
  }
}

std::string tool_search_path() { return "/usr/bin:/bin"; }

std::string as_dos_path(const std::string& path) {
  std::string dos = "C:" + path;
  for (char& c : dos) {
    if (c == '/') c = '\\';
  }
  return dos;
}

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "talven-test-XXXXXX").string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path = buf.data();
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
  result.killed = !result.timed_out && WIFSIGNALED(wstatus);
  result.raw_out = result.out;
  return result;
}

void link_or_copy_program(const std::string& program) {
  if (link(TALVEN_BINARY, program.c_str()) != 0) {
    fs::copy_file(TALVEN_BINARY, program, fs::copy_options::overwrite_existing);
  }
  chmod(program.c_str(), 0755);
}

int open_capture_file() {
  char name[] = "/tmp/talven-capture-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  unlink(name);
  return fd;
}

}  // namespace talven::testing
