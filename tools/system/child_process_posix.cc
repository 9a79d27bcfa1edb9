// The POSIX system's child processes (system/real_system.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "system/real_system.h"

namespace talven::tools {
namespace {

// Reads `fd` to its end into `text`, going on after interrupts.
void read_to_end(int fd, std::string* text) {
  char buffer[4096];
  // Each pass reads at least one byte, or ends at the end of the pipe or
  // on an error other than an interrupt.
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text->append(buffer, static_cast<size_t>(n));
  }
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using TempFile = std::unique_ptr<std::FILE, FileCloser>;

// A file of its own that no name leads to, removed when it is closed.
TempFile temp_file(std::string* error) {
  TempFile file(std::tmpfile());
  if (!file) *error = std::string("cannot make a temporary file: ") + error_text(errno);
  return file;
}

bool is_executable_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Runs `argv` and waits for it.  Without `input`: standard input from
// /dev/null, standard output and standard error into one pipe.  With it:
// standard input from a temporary file holding it, standard output into
// the pipe and standard error into another temporary file, read into
// `errors` once the program has ended.
ChildResult start_child(RealSystem& system, const std::vector<std::string>& argv,
                        const std::string_view* input) {
  ChildResult result;
  if (argv.empty()) {
    result.output = "no command given";
    return result;
  }
  TempFile input_file;
  TempFile error_file;
  if (input != nullptr) {
    input_file = temp_file(&result.output);
    if (!input_file) return result;
    error_file = temp_file(&result.output);
    if (!error_file) return result;
    if (std::fwrite(input->data(), 1, input->size(), input_file.get()) != input->size() ||
        std::fflush(input_file.get()) != 0 || std::fseek(input_file.get(), 0, SEEK_SET) != 0) {
      result.output = std::string("cannot write a temporary file: ") + error_text(errno);
      return result;
    }
  }
  const int input_fd = input_file ? fileno(input_file.get()) : -1;
  const int error_fd = error_file ? fileno(error_file.get()) : -1;
  // Two pipes, both closed by a successful exec: the child's output, and
  // the errno of an exec that failed.  The child tells its own failure to
  // start, rather than leaving it to a spawn call that cannot always see it
  // (a program emulated for another processor starts its children by fork).
  int output_ends[2];
  int failure_ends[2];
  if (pipe2(output_ends, O_CLOEXEC) != 0) {
    result.output = std::string("cannot make a pipe: ") + error_text(errno);
    return result;
  }
  Descriptor output_read(system, output_ends[0]);
  Descriptor output_write(system, output_ends[1]);
  if (pipe2(failure_ends, O_CLOEXEC) != 0) {
    result.output = std::string("cannot make a pipe: ") + error_text(errno);
    return result;
  }
  Descriptor failure_read(system, failure_ends[0]);
  Descriptor failure_write(system, failure_ends[1]);
  // Everything the child needs is made before the fork: after it, the
  // child makes only calls that are safe there.
  std::vector<std::string> copies = argv;
  std::vector<char*> args;
  for (std::string& arg : copies) args.push_back(arg.data());
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    result.output = "cannot start " + argv[0] + ": " + error_text(errno);
    return result;
  }
  if (pid == 0) {
    const int in = input_fd >= 0 ? input_fd : open("/dev/null", O_RDONLY);
    const int err = error_fd >= 0 ? error_fd : output_write.get();
    if (in < 0 || dup2(in, 0) < 0 || dup2(output_write.get(), 1) < 0 || dup2(err, 2) < 0) {
      const int error = errno;
      (void)!::write(failure_write.get(), &error, sizeof error);
      _exit(127);
    }
    if (in > 2) close(in);
    if (error_fd > 2) close(error_fd);
    execvp(args[0], args.data());
    const int error = errno;
    (void)!::write(failure_write.get(), &error, sizeof error);
    _exit(127);
  }
  output_write.reset();
  failure_write.reset();
  std::string failure;
  read_to_end(failure_read.get(), &failure);
  if (failure.size() < sizeof(int)) {
    result.started = true;
    read_to_end(output_read.get(), &result.output);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return result;
  }
  if (!result.started) {
    int error = 0;
    std::memcpy(&error, failure.data(), sizeof error);
    result.output = "cannot start " + argv[0] + ": " + error_text(error);
    return result;
  }
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  if (error_fd >= 0 && lseek(error_fd, 0, SEEK_SET) == 0) read_to_end(error_fd, &result.errors);
  return result;
}

}  // namespace

ChildResult RealSystem::run_child(const std::vector<std::string>& argv) {
  return start_child(*this, argv, nullptr);
}

ChildResult RealSystem::run_child_fed(const std::vector<std::string>& argv,
                                      std::string_view input) {
  return start_child(*this, argv, &input);
}

std::string RealSystem::find_program(const std::string& name) {
  if (name.empty()) return std::string();
  if (name.find('/') != std::string::npos) return is_executable_file(name) ? name : std::string();
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::string();
  // Each pass looks in one directory of PATH; an empty one is the current
  // directory, as execvp takes it.
  for (std::string_view rest = path;;) {
    const size_t colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    const std::string candidate = (dir.empty() ? std::string(".") : std::string(dir)) + "/" + name;
    if (is_executable_file(candidate)) return candidate;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return std::string();
}

}  // namespace talven::tools
