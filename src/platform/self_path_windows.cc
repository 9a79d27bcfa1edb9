#include "platform/self_path.h"

#include <windows.h>

#include <vector>

#include "platform/windows_io.h"

namespace talven {

namespace {

// The longest path the system's wide-character calls take.
constexpr DWORD kLongestPath = 32768;

}  // namespace

const char kSearchPathSeparator = ';';

std::string join_path(const std::string& dir, const std::string& name) {
  if (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) return dir + name;
  return dir + "\\" + name;
}

std::string program_path(const char* argv0) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(),
                                       static_cast<DWORD>(buffer.size()));
    if (n == 0) break;
    // A path that fills the buffer may have been cut.
    if (n < buffer.size()) return narrow_path(std::wstring_view(buffer.data(), n));
    if (buffer.size() >= kLongestPath) break;
    buffer.resize(buffer.size() * 2);
  }
  return argv0 != nullptr ? std::string(argv0) : std::string();
}

std::string current_directory() {
  std::vector<wchar_t> cwd(kLongestPath);
  const DWORD length = GetCurrentDirectoryW(kLongestPath, cwd.data());
  if (length == 0 || length >= kLongestPath) return std::string();
  return narrow_path(std::wstring_view(cwd.data(), length));
}

}  // namespace talven
