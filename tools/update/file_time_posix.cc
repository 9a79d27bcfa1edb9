/*
 * Reads a file's modification time through std::filesystem without throwing, and returns its
 * clock's count in nanoseconds, or nullopt with the reason in `error`.
 */
#include "update/file_time.h"

#include <chrono>
#include <filesystem>

namespace talven::tools {

std::optional<int64_t> modified_nanoseconds(const std::string& path, std::string* error) {
  std::error_code ec;
  const std::filesystem::file_time_type modified = std::filesystem::last_write_time(path, ec);
  if (ec) {
    *error = path + ": " + ec.message();
    return std::nullopt;
  }
  return std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count();
}

}  // namespace talven::tools
