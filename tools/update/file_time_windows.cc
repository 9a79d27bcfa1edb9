/*
 * Reads a file's last write time from its attributes, without opening the file, and moves it from
 * the Windows epoch to 1970.
 */
#include "update/file_time.h"

#include <windows.h>

#include "platform/windows_io.h"

namespace talven::tools {

std::optional<int64_t> modified_nanoseconds(const std::string& path, std::string* error) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(wide_path(path).c_str(), GetFileExInfoStandard, &data)) {
    *error = path + ": cannot be read (error " + std::to_string(GetLastError()) + ")";
    return std::nullopt;
  }
  // 100-nanosecond steps since 1601; 11,644,473,600 seconds lie between
  // then and 1970.
  const int64_t steps = static_cast<int64_t>((uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) |
                                             data.ftLastWriteTime.dwLowDateTime);
  // Subtracting before scaling keeps the product small: 116444736000000001 steps give 100.
  return (steps - int64_t{116444736000000000}) * 100;
}

}  // namespace talven::tools
