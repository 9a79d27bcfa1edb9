// When a file was last modified, to the finest step the system keeps: the
// C++ library of MinGW-w64 gives whole seconds only, too coarse to tell a
// book written again within the same second.
#ifndef TALVEN_TOOLS_UPDATE_FILE_TIME_H_
#define TALVEN_TOOLS_UPDATE_FILE_TIME_H_

#include <cstdint>
#include <optional>
#include <string>

namespace talven::tools {

// The modification time of the file at `path` in nanoseconds since 1970
// (on Windows in steps of 100), or nullopt with `error` set ("PATH:
// reason") when it cannot be had.
std::optional<int64_t> modified_nanoseconds(const std::string& path, std::string* error);

}  // namespace talven::tools

#endif  // TALVEN_TOOLS_UPDATE_FILE_TIME_H_
