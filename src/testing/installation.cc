#include "testing/installation.h"

// The descriptor calls of capture_stdout (MinGW has them too).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace talven::testing {

// What does not depend on the system; the rest is in installation_posix.cc
// and installation_windows.cc.

namespace fs = std::filesystem;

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

void copy_tree(const std::string& from, const std::string& to) {
  fs::create_directories(to);
  for (const auto& entry : fs::recursive_directory_iterator(from)) {
    const fs::path target = fs::path(to) / fs::relative(entry.path(), from);
    if (entry.is_directory()) {
      fs::create_directories(target);
    } else {
      fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
    }
  }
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
  return run_process(TALVEN_BOOK_BINARY, args, cwd, tool_search_path(),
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

std::string normal_path(const std::string& path) {
  std::string normal = fs::absolute(path).lexically_normal().string();
  if (normal.size() > 1 && (normal.back() == '/' || normal.back() == kDirSeparator)) {
    normal.pop_back();
  }
  return normal;
}

std::string in_dir(const std::string& dir, const std::string& name) {
  return (fs::path(dir) / name).make_preferred().string();
}

std::string search_path(const std::vector<std::string>& dirs) {
  std::string list;
  for (const std::string& dir : dirs) {
    if (!list.empty()) list += kPathListSeparator;
    list += dir;
  }
  return list;
}

std::string text_mode_reading(const std::string& raw) {
  if (!host_is_windows()) return raw;
  std::string text;
  text.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text += raw[i];
  }
  return text;
}

std::string copy_program(const std::string& dir) {
  const std::string program = dir + kDirSeparator + kProgramFile;
  fs::copy_file(TALVEN_BINARY, program, fs::copy_options::overwrite_existing);
  return program;
}

Installation::Installation()
    : root(dir.path + kDirSeparator), program(root + kProgramFile) {
  link_or_copy_program(program);
  write("talven.CFG", root + "STATION.DAT\n" + root + "\n" + root + "MSG.TXT\n");
  write("STATION.DAT", "N0CALL\n\n\nTEXT C\n" + root + "\n");
  write("MSG.TXT", kMarkerMessages);
}

RunResult Installation::lookup(const std::string& call) const {
  return run({"A", "B", "C", "D", call});
}

RunResult Installation::run(const std::vector<std::string>& args) const {
  return run_process(program, args, root, "/nonexistent");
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
  const int fd = open_capture_file();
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
