// The Windows system's child processes (system/real_system.h).
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "platform/windows_io.h"
#include "system/real_system.h"
#include "system/wide_names.h"

namespace talven::tools {
namespace {

std::string system_error(const char* what) {
  set_errno_from_windows();
  return std::string(what) + ": " + error_text(errno);
}

// A file in the temporary directory that the child may inherit, removed
// when its last handle is closed; INVALID_HANDLE_VALUE with `error` set
// when it cannot be made.
HANDLE temp_file(SECURITY_ATTRIBUTES* inherit, std::string* error) {
  wchar_t dir[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, dir);
  if (n == 0 || n > MAX_PATH || GetTempFileNameW(dir, L"tlv", 0, name) == 0) {
    *error = system_error("cannot make a temporary file");
    return INVALID_HANDLE_VALUE;
  }
  const HANDLE file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, inherit,
                                  CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = system_error("cannot make a temporary file");
    DeleteFileW(name);
  }
  return file;
}

// Reads `handle` from its start to its end into `text`.
void read_from_start(HANDLE handle, std::string* text) {
  LARGE_INTEGER start = {};
  if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN)) return;
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(handle, buffer, sizeof buffer, &n, nullptr) && n > 0) text->append(buffer, n);
}

// Runs `argv` and waits for it, as child_process_posix.cc does: without
// `input`, standard input from NUL and both outputs into one pipe; with it,
// standard input from a temporary file that holds it and standard error
// into another, read into `errors` once the program has ended.
ChildResult start_child(const std::vector<std::string>& argv, const std::string_view* input) {
  ChildResult result;
  if (argv.empty()) {
    result.output = "no command given";
    return result;
  }
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE input_handle = INVALID_HANDLE_VALUE;
  HANDLE error_handle = INVALID_HANDLE_VALUE;
  const auto close_files = [&] {
    if (input_handle != INVALID_HANDLE_VALUE) CloseHandle(input_handle);
    if (error_handle != INVALID_HANDLE_VALUE) CloseHandle(error_handle);
  };
  if (input != nullptr) {
    input_handle = temp_file(&inherit, &result.output);
    if (input_handle != INVALID_HANDLE_VALUE) error_handle = temp_file(&inherit, &result.output);
    if (error_handle == INVALID_HANDLE_VALUE) {
      close_files();
      return result;
    }
    DWORD written = 0;
    LARGE_INTEGER start = {};
    if ((!input->empty() &&
         (!WriteFile(input_handle, input->data(), static_cast<DWORD>(input->size()), &written,
                     nullptr) ||
          written != input->size())) ||
        !SetFilePointerEx(input_handle, start, nullptr, FILE_BEGIN)) {
      result.output = system_error("cannot write a temporary file");
      close_files();
      return result;
    }
  } else {
    input_handle = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);
  }
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherit, 0)) {
    result.output = system_error("cannot make a pipe");
    close_files();
    return result;
  }
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  std::wstring command_line;
  for (const std::string& arg : argv) {
    if (!command_line.empty()) command_line += L' ';
    command_line += quoted_argument(wide_name(arg));
  }
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input_handle;
  startup.hStdOutput = write_end;
  startup.hStdError = error_handle != INVALID_HANDLE_VALUE ? error_handle : write_end;
  PROCESS_INFORMATION process = {};
  // The program is looked up as the system looks it up: beside this one,
  // in the current directory, the system's directories and along PATH.
  const bool started = CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE,
                                      CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
  if (!started) set_errno_from_windows();
  CloseHandle(write_end);
  if (!started) {
    CloseHandle(read_end);
    close_files();
    result.output = "cannot start " + argv[0] + ": " + error_text(errno);
    return result;
  }
  result.started = true;
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(read_end, buffer, sizeof buffer, &n, nullptr) && n > 0) {
    result.output.append(buffer, n);
  }
  CloseHandle(read_end);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  if (GetExitCodeProcess(process.hProcess, &code)) result.status = static_cast<int>(code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (input != nullptr) read_from_start(error_handle, &result.errors);
  close_files();
  return result;
}

}  // namespace

ChildResult RealSystem::run_child(const std::vector<std::string>& argv) {
  return start_child(argv, nullptr);
}

ChildResult RealSystem::run_child_fed(const std::vector<std::string>& argv,
                                      std::string_view input) {
  return start_child(argv, &input);
}

std::string RealSystem::find_program(const std::string& name) {
  if (name.empty()) return std::string();
  const std::wstring wide = wide_name(name);
  wchar_t found[MAX_PATH + 1];
  const DWORD n = SearchPathW(nullptr, wide.c_str(), L".exe", MAX_PATH + 1, found, nullptr);
  if (n == 0 || n > MAX_PATH) return std::string();
  const DWORD attributes = GetFileAttributesW(found);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::string();
  }
  return utf8_name(std::wstring_view(found, n));
}

}  // namespace talven::tools
