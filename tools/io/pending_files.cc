#include "io/pending_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

namespace talven::tools {

namespace {

namespace fs = std::filesystem;

// Temporary files that an interrupt must remove, kept where a signal
// handler can reach them without allocating.
constexpr int kMaxTracked = 16;
constexpr size_t kMaxTrackedPath = 4096;
char g_tracked[kMaxTracked][kMaxTrackedPath];
volatile sig_atomic_t g_tracked_in_use[kMaxTracked];
bool g_handlers_installed = false;

void on_interrupt(int signal_number) {
  for (int i = 0; i < kMaxTracked; ++i) {
    if (g_tracked_in_use[i]) unlink(g_tracked[i]);
  }
  std::signal(signal_number, SIG_DFL);
  raise(signal_number);
}

void install_handlers() {
  if (g_handlers_installed) return;
  g_handlers_installed = true;
  for (int s : {SIGINT, SIGTERM, SIGHUP}) {
    if (std::signal(s, on_interrupt) == SIG_IGN) std::signal(s, SIG_IGN);
  }
}

void track(const std::string& path) {
  if (path.size() >= kMaxTrackedPath) return;
  for (int i = 0; i < kMaxTracked; ++i) {
    if (!g_tracked_in_use[i]) {
      std::memcpy(g_tracked[i], path.c_str(), path.size() + 1);
      g_tracked_in_use[i] = 1;
      return;
    }
  }
}

void untrack(const std::string& path) {
  for (int i = 0; i < kMaxTracked; ++i) {
    if (g_tracked_in_use[i] && path == g_tracked[i]) g_tracked_in_use[i] = 0;
  }
}

std::string describe(const std::string& what, const std::string& path) {
  return "cannot " + what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

PendingFiles::~PendingFiles() { discard(); }

void PendingFiles::discard() {
  for (auto& file : files_) {
    if (file->stream) std::fclose(file->stream);
    file->stream = nullptr;
    if (!file->temp_path.empty()) {
      std::remove(file->temp_path.c_str());
      untrack(file->temp_path);
      file->temp_path.clear();
    }
  }
  files_.clear();
}

PendingFile* PendingFiles::open(const std::string& final_path,
                                std::string* error) {
  install_handlers();
  fs::path target(final_path);
  std::error_code ec;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  if (ec) {
    *error = "cannot make the directory " + target.parent_path().string() +
             ": " + ec.message();
    return nullptr;
  }
  auto file = std::make_unique<PendingFile>();
  file->final_path = final_path;
  // A hidden name beside the final one: ".NAME.tmp-XXXXXX".
  std::string hidden(1, '.');
  hidden += target.has_parent_path() ? target.filename().string() : final_path;
  hidden += ".tmp-XXXXXX";
  std::string pattern = target.has_parent_path()
                            ? (target.parent_path() / hidden).string()
                            : hidden;
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) {
    *error = describe("write a temporary file beside", final_path);
    return nullptr;
  }
  fchmod(fd, 0644);
  file->temp_path = name.data();
  track(file->temp_path);
  file->stream = fdopen(fd, "wb");
  if (!file->stream) {
    *error = describe("write", file->temp_path);
    close(fd);
    std::remove(file->temp_path.c_str());
    untrack(file->temp_path);
    return nullptr;
  }
  files_.push_back(std::move(file));
  return files_.back().get();
}

void PendingFiles::write(PendingFile& file, std::string_view bytes) {
  if (file.failed || bytes.empty()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.stream) != bytes.size()) {
    file.failed = true;
    file.error = describe("write", file.temp_path);
  }
}

bool PendingFiles::commit(std::vector<std::string>& errors) {
  size_t before = errors.size();
  for (auto& file : files_) {
    if (!file->failed &&
        (std::fflush(file->stream) != 0 || fsync(fileno(file->stream)) != 0)) {
      file->failed = true;
      file->error = describe("write", file->temp_path);
    }
    if (std::fclose(file->stream) != 0 && !file->failed) {
      file->failed = true;
      file->error = describe("write", file->temp_path);
    }
    file->stream = nullptr;
    if (file->failed) errors.push_back(file->error);
  }
  if (errors.size() != before) {
    discard();
    return false;
  }
  for (auto& file : files_) {
    if (std::rename(file->temp_path.c_str(), file->final_path.c_str()) != 0) {
      errors.push_back(describe("rename into place", file->final_path));
    } else {
      untrack(file->temp_path);
      file->temp_path.clear();
    }
  }
  bool ok = errors.size() == before;
  discard();
  return ok;
}

}  // namespace talven::tools
