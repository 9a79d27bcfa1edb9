
// The POSIX system's child processes (system/real_system.h).
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

}  // namespace

ChildResult RealSystem::run_child(const std::vector<std::string>& argv) {
  ChildResult result;
  if (argv.empty()) {
    result.output = "no command given";
    return result;
  }
  // Two pipes, both closed by a successful exec: the child's output, and
  // the errno of an exec that failed.  The child tells its own failure to
  // start, rather than leaving it to a spawn call that cannot always see it
  // (a program emulated for another processor starts its children by fork).
  int output_ends[2];
  int failure_ends[2];
  if (pipe2(output_ends, O_CLOEXEC) != 0) {
    result.output = std::string("cannot make a pipe: ") + std::strerror(errno);
    return result;
  }
  Descriptor output_read(*this, output_ends[0]);
  Descriptor output_write(*this, output_ends[1]);
  if (pipe2(failure_ends, O_CLOEXEC) != 0) {
    result.output = std::string("cannot make a pipe: ") + std::strerror(errno);
    return result;
  }
  Descriptor failure_read(*this, failure_ends[0]);
  Descriptor failure_write(*this, failure_ends[1]);
  // Everything the child needs is made before the fork: after it, the
  // child makes only calls that are safe there.
  std::vector<std::string> copies = argv;
  std::vector<char*> args;
  for (std::string& arg : copies) args.push_back(arg.data());
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    result.output = "cannot start " + argv[0] + ": " + std::strerror(errno);
    return result;
  }
  if (pid == 0) {
    const int null_input = open("/dev/null", O_RDONLY);
    if (null_input < 0 || dup2(null_input, 0) < 0 || dup2(output_write.get(), 1) < 0 ||
        dup2(output_write.get(), 2) < 0) {
      const int error = errno;
      (void)!::write(failure_write.get(), &error, sizeof error);
      _exit(127);
    }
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
    result.output = "cannot start " + argv[0] + ": " + std::strerror(error);
    return result;
  }
  if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

}  // namespace talven::tools
