#include "testing/installation.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <winioctl.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <thread>

#include "platform/windows_io.h"

namespace talven::testing {

// The Windows forms of the test support.  Names go to the system converted
// in the ANSI code page, as the program converts them.

const char kDirSeparator = '\\';
const char kPathListSeparator = ';';
const char* const kProgramFile = "talven.exe";

namespace {

std::wstring wide(const std::string& bytes) {
  if (bytes.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(),
                                    static_cast<int>(bytes.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()),
                      out.data(), n);
  return out;
}

std::string narrow(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_ACP, 0, text.data(),
                                    static_cast<int>(text.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                      out.data(), n, nullptr, nullptr);
  return out;
}

std::string last_error(const std::string& what) {
  return what + " failed with error " + std::to_string(GetLastError());
}

// The system's temporary directory, with its trailing backslash.
std::wstring temp_directory() {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
  if (n == 0 || n > MAX_PATH) throw std::runtime_error(last_error("GetTempPathW"));
  return std::wstring(buffer, n);
}

// Reads the pipe `from` to its end into `into`, then closes it.
void drain(HANDLE from, std::string* into) {
  char buf[65536];
  DWORD n = 0;
  while (ReadFile(from, buf, sizeof buf, &n, nullptr) && n > 0) into->append(buf, n);
  CloseHandle(from);
}

}  // namespace

bool host_is_windows() { return true; }

bool is_superuser() { return false; }


UserDefault user_default_in(const std::string& home) {
  return {{"APPDATA=" + home}, home + "\\talven\\talven.CFG"};  // as joined on Windows
}

void set_environment(const std::string& name, const char* value) {
  // An empty value removes the variable.
  _putenv_s(name.c_str(), value != nullptr ? value : "");
}

std::string tool_search_path() {
  wchar_t system[MAX_PATH + 1];
  wchar_t windows[MAX_PATH + 1];
  const UINT s = GetSystemDirectoryW(system, MAX_PATH + 1);
  const UINT w = GetWindowsDirectoryW(windows, MAX_PATH + 1);
  return narrow(std::wstring(system, s)) + ";" + narrow(std::wstring(windows, w));
}

std::string as_dos_path(const std::string& path) {
  std::string dos = path;
  for (char& c : dos) {
    if (c == '/') c = '\\';
  }
  return dos;
}

TempDir::TempDir() {
  const std::wstring base = temp_directory();
  std::random_device seed;
  std::mt19937 random(seed() ^ GetCurrentProcessId());
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::wstring name = L"talven-test-";
    for (int i = 0; i < 6; ++i) name += static_cast<wchar_t>(kLetters[random() % 36]);
    if (CreateDirectoryW((base + name).c_str(), nullptr)) {
      path = narrow(base + name);
      return;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error(last_error("CreateDirectoryW"));
}

void write_sparse_file(const std::string& path, int64_t size,
                       const std::string& tail) {
  write_file(path, "");
  const HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error(last_error("CreateFileW"));
  // Marked sparse, the bytes before the tail take no room; a file system
  // without sparse files writes them, which takes long but works.
  DWORD unused = 0;
  DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &unused, nullptr);
  LARGE_INTEGER end;
  end.QuadPart = size;
  LARGE_INTEGER at;
  at.QuadPart = size - static_cast<int64_t>(tail.size());
  DWORD written = 0;
  const bool ok = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file) &&
                  SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
                  WriteFile(file, tail.data(), static_cast<DWORD>(tail.size()),
                            &written, nullptr) &&
                  written == tail.size();
  CloseHandle(file);
  if (!ok) throw std::runtime_error(last_error("writing " + path + ":"));
}

RunResult run_process(const std::string& program,
                      const std::vector<std::string>& args,
                      const std::string& cwd, const std::string& path_env,
                      double timeout_seconds,
                      const std::vector<std::string>& extra_env) {
  RunResult result;
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE out_read, out_write, err_read, err_write;
  if (!CreatePipe(&out_read, &out_write, &inherit, 0)) {
    result.err = last_error("CreatePipe");
    return result;
  }
  if (!CreatePipe(&err_read, &err_write, &inherit, 0)) {
    result.err = last_error("CreatePipe");
    CloseHandle(out_read);
    CloseHandle(out_write);
    return result;
  }
  // The reading ends stay with this process.
  SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
  const HANDLE no_input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ, &inherit,
                                      OPEN_EXISTING, 0, nullptr);

  std::wstring command_line = quoted_argument(wide(program));
  for (const std::string& a : args) command_line += L" " + quoted_argument(wide(a));
  // PATH and the variables asked for; SystemRoot too, without which some
  // of the system's own libraries do not work in the started program.
  std::vector<std::string> env_text = {"PATH=" + path_env};
  if (const char* root = std::getenv("SystemRoot")) {
    env_text.push_back(std::string("SystemRoot=") + root);
  }
  env_text.insert(env_text.end(), extra_env.begin(), extra_env.end());
  std::wstring environment;
  for (const std::string& e : env_text) environment += wide(e) + L'\0';
  environment += L'\0';

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = no_input;
  startup.hStdOutput = out_write;
  startup.hStdError = err_write;
  PROCESS_INFORMATION process = {};
  const std::wstring wide_cwd = wide(cwd);
  const auto started = std::chrono::steady_clock::now();
  // wine now and then fails a start with ERROR_INTERNAL_ERROR when many
  // threads start programs at once; such a start is tried again, a few
  // times, before it counts as failed.
  bool created = false;
  for (int attempt = 0; attempt < 5 && !created; ++attempt) {
    if (attempt > 0) {
      if (GetLastError() != ERROR_INTERNAL_ERROR) break;
      Sleep(50);
    }
    created = CreateProcessW(wide(program).c_str(), command_line.data(), nullptr, nullptr, TRUE,
                             CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, environment.data(),
                             cwd.empty() ? nullptr : wide_cwd.c_str(), &startup, &process);
  }
  if (!created) result.err = last_error("CreateProcessW");
  CloseHandle(out_write);
  CloseHandle(err_write);
  if (no_input != INVALID_HANDLE_VALUE) CloseHandle(no_input);
  std::thread out_reader(drain, out_read, &result.raw_out);
  std::string raw_err;
  std::thread err_reader(drain, err_read, &raw_err);
  if (created) {
    const DWORD wait_ms = static_cast<DWORD>(timeout_seconds * 1000);
    if (WaitForSingleObject(process.hProcess, wait_ms) == WAIT_TIMEOUT) {
      result.timed_out = true;
      TerminateProcess(process.hProcess, 1);
      WaitForSingleObject(process.hProcess, INFINITE);
    }
  }
  out_reader.join();
  err_reader.join();
  if (created) {
    DWORD code = 0;
    if (!result.timed_out && GetExitCodeProcess(process.hProcess, &code)) {
      result.status = static_cast<int>(code);
      result.killed = code == 137;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  result.out = text_mode_reading(result.raw_out);
  result.err += text_mode_reading(raw_err);
  return result;
}

void link_or_copy_program(const std::string& program) {
  // A copy, never a link: a program that runs is open without sharing for
  // writing, so a test reading its installation's files while another test
  // runs the same file through a link of its own would find it locked.
  if (!CopyFileW(wide(TALVEN_BINARY).c_str(), wide(program).c_str(), FALSE)) {
    throw std::runtime_error(last_error("CopyFileW"));
  }
}

int open_capture_file() {
  // Opened in binary mode: while it stands in for standard output,
  // descriptor 1 takes its mode, so the bytes are kept as they were printed.
  wchar_t name[MAX_PATH + 1];
  if (GetTempFileNameW(temp_directory().c_str(), L"tvc", 0, name) == 0) {
    throw std::runtime_error(last_error("GetTempFileNameW"));
  }
  const int fd = _wopen(name, _O_RDWR | _O_BINARY | _O_TRUNC | _O_TEMPORARY);
  if (fd < 0) throw std::runtime_error("cannot open a file for standard output");
  return fd;
}

}  // namespace talven::testing
