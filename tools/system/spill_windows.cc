// The Windows system's spill files (system/real_system.h): a hidden name
// that the system removes when the file is closed, however the process
// ends; where the file system can, the name goes at once (a delete with
// POSIX semantics) and the open file stays.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <random>

#include "platform/windows_io.h"
#include "system/wide_names.h"
#include "system/real_system.h"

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
  return utf8_name(dir);
}

}  // namespace

Descriptor RealSystem::make_spill_file(const std::string& directory, std::string* where) {
  std::string dir = directory;
  if (dir.empty()) {
    const wchar_t* tmp = _wgetenv(L"TMPDIR");
    dir = tmp != nullptr && *tmp != L'\0' ? utf8_name(tmp) : temp_directory();
  }
  *where = dir;
  std::random_device seed;
  std::mt19937_64 random(seed());
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    const std::string name =
        dir + "\\.talven-book-spill-" + std::to_string(random() % 1000000000);
    file = CreateFileW(wide_name(name).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                       nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) {
    set_errno_from_windows();
    return Descriptor();
  }
  FILE_DISPOSITION_INFO_EX gone = {};
  gone.Flags = FILE_DISPOSITION_FLAG_DELETE | FILE_DISPOSITION_FLAG_POSIX_SEMANTICS;
  // FileDispositionInfoEx, which the headers declare only for later targets.
  constexpr auto kDispositionEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
  SetFileInformationByHandle(file, kDispositionEx, &gone, sizeof gone);
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDWR | _O_BINARY);
  if (fd < 0) CloseHandle(file);
  return Descriptor(*this, fd);
}

}  // namespace talven::tools
