#include "io/spill_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include "platform/windows_io.h"

namespace talven::tools {

namespace {

// The system's directory for temporary files, without its trailing
// backslash.
std::string temp_directory() {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
  if (n == 0 || n > MAX_PATH) return ".";
  std::wstring dir(buffer, n);
  if (dir.size() > 1 && dir.back() == L'\\') dir.pop_back();
  return narrow_path(dir);
}

}  // namespace

bool SpillFile::open(const std::string& directory, std::string* error) {
  std::string dir = directory;
  if (dir.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    dir = tmp != nullptr && *tmp != '\0' ? tmp : temp_directory();
  }
  // A hidden name that the system removes when the file is closed, however
  // the process ends; where the file system can, the name goes at once
  // (a delete with POSIX semantics) and the open file stays.
  std::random_device seed;
  std::mt19937_64 random(seed());
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    const std::string name =
        dir + "\\.talven-book-spill-" + std::to_string(random() % 1000000000);
    file = CreateFileW(wide_path(name).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                       nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) {
    set_errno_from_system();
    *error = "cannot make a temporary file in " + dir + ": " + std::strerror(errno);
    return false;
  }
  FILE_DISPOSITION_INFO_EX gone = {};
  gone.Flags = FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_POSIX_SEMANTICS;
  // FileDispositionInfoEx, which the headers declare only for later targets.
  constexpr auto kDispositionEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
  SetFileInformationByHandle(file, kDispositionEx, &gone, sizeof gone);
  fd_.reset(_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY));
  if (!fd_.is_open()) {
    CloseHandle(file);
    *error = "cannot make a temporary file in " + dir + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool SpillFile::read_at(uint64_t offset, char* buffer, size_t count) const {
  const HANDLE file = reinterpret_cast<HANDLE>(_get_osfhandle(fd_.get()));
  // Each pass reads at least one byte or ends the loop.
  while (count > 0) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const DWORD wanted = count > MAXDWORD ? MAXDWORD : static_cast<DWORD>(count);
    if (!ReadFile(file, buffer, wanted, &got, &at) || got == 0) return false;
    buffer += got;
    offset += got;
    count -= got;
  }
  return true;
}

}  // namespace talven::tools
